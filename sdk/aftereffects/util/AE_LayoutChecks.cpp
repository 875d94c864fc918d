// Compiles the layout checks into every build of the suite utilities, so a declaration that
// drifts from the published interface stops the native build (the tests also compile the same
// checks for Win64).
#include "AE_LayoutChecks.h"
