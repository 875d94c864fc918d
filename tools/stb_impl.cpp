// The one translation unit that holds the stb PNG reader and writer for the tools. stb comes
// from a system include directory, so its own code raises no project warnings.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>
#include <stb_image_write.h>
