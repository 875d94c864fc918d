# Platform files live in platform/<dir>/ beside the code they serve; the build picks one.
if(WIN32)
  set(FRINGELUX_PLATFORM_DIR windows)
else()
  set(FRINGELUX_PLATFORM_DIR linux)
endif()

if(WIN32)
  # Windows 10 API level; a lean <windows.h> without min/max macros or GDI (whose ERROR macro
  # clashes with ordinary names); the POSIX thread-safe time functions (localtime_r,
  # gmtime_r) that MinGW offers as thin forms of the _s ones.
  # Debug information as DWARF 4, the newest form Wine's debug-help library reads, so crash
  # reports and stack captures name functions, files and lines under Wine.
  foreach(config DEBUG RELWITHDEBINFO)
    string(APPEND CMAKE_C_FLAGS_${config} " -gdwarf-4 -g1")
    string(APPEND CMAKE_CXX_FLAGS_${config} " -gdwarf-4 -g1")
  endforeach()
  add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 WIN32_LEAN_AND_MEAN NOMINMAX NOGDI
                          _POSIX_THREAD_SAFE_FUNCTIONS)
  # Windows programs (tests, test discovery) run under Wine through our own runner, with its
  # session (prefix, Xvfb, wine server) kept in the build folder.
  if(CMAKE_CROSSCOMPILING)
    set(FRINGELUX_WINE_RUN "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh")
    set(FRINGELUX_WINE_STATE "${CMAKE_BINARY_DIR}/wine")
    set(CMAKE_CROSSCOMPILING_EMULATOR "${FRINGELUX_WINE_RUN};${FRINGELUX_WINE_STATE}")
  endif()
endif()
