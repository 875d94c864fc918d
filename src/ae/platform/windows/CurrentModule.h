#pragma once
// The module (DLL) that holds the plug-in's code, found by the address of one of its functions
// without adding a reference to it: the plug-in never keeps itself loaded.
#include <windows.h>

HMODULE currentModuleHandle();
