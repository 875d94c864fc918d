// The one unit that holds stb_truetype for the test host (compiled without the project's warnings:
// stb comes from a system include directory).
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
