#pragma once
// The whole OpenFX C interface of this project: core types and entry points, names, suites.
#include "OfxCore.h"
#include "OfxNames.h"
#include "OfxSuites.h"
