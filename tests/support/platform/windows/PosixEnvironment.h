#pragma once
// The POSIX environment calls for the Windows builds of the tests (included into every test
// program there), so a test sets a variable the same way on both platforms. They change the
// C runtime's copy of the environment, which is what getenv reads. The C runtime cannot hold
// an empty value: setting "" removes the variable.
#ifdef __cplusplus
extern "C" {
#endif
int setenv(const char* name, const char* value, int overwrite);
int unsetenv(const char* name);
#ifdef __cplusplus
}
#endif
