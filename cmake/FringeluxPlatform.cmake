# Platform files live in platform/<dir>/ beside the code they serve; the build picks one.
if(WIN32)
  set(FRINGELUX_PLATFORM_DIR windows)
else()
  set(FRINGELUX_PLATFORM_DIR linux)
endif()
