// The layout checks compiled for Win64 by the cross compiler (a test, see CMakeLists.txt): the
// declarations must have the published layouts on that target too.
#include "AE_LayoutChecks.h"
