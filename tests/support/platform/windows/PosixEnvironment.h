#pragma once
// The POSIX environment and time calls for the Windows builds of the tests (included into
// every test program there), so a test reads the same on both platforms. setenv and unsetenv
// change the C runtime's copy of the environment, which is what getenv reads; the C runtime
// cannot hold an empty value, so setting "" removes the variable.
#include <time.h>

#ifdef __cplusplus
extern "C" {
#endif
int setenv(const char* name, const char* value, int overwrite);
int unsetenv(const char* name);
#ifdef __cplusplus
}
#endif

// Broken-down UTC time to seconds since the epoch.
inline time_t timegm(struct tm* when) {
    return _mkgmtime(when);
}
