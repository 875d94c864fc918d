# Dawn (WebGPU) from the pinned npm packages.
#
# Linux: a prebuilt shared library without a SONAME, so it is linked by its path, copied beside
# every binary that uses it and found there through RUNPATH $ORIGIN.
# Windows: webgpu_wrapper.dll, linked directly (GNU ld reads a DLL's export table, so no import
# library is needed) and copied beside every binary, where the Windows loader looks first.
#
#   fringelux_use_dawn(<target>)  links <target> with Dawn and copies the library beside the
#                                 target's binary after each build.
include_guard(GLOBAL)

if(WIN32)
  set(dawn_default "${PROJECT_SOURCE_DIR}/node_modules/bun-webgpu-win32-x64/webgpu_wrapper.dll")
else()
  set(dawn_default "${PROJECT_SOURCE_DIR}/node_modules/bun-webgpu-linux-x64/libwebgpu_wrapper.so")
endif()
set(FRINGELUX_DAWN_LIBRARY "${dawn_default}"
  CACHE FILEPATH "Prebuilt Dawn WebGPU library (installed by scripts/bootstrap.sh)")

if(NOT EXISTS "${FRINGELUX_DAWN_LIBRARY}")
  message(FATAL_ERROR "Dawn not found at ${FRINGELUX_DAWN_LIBRARY}: run ./scripts/bootstrap.sh first")
endif()

if(NOT TARGET fringelux::dawn)
  add_library(fringelux_dawn SHARED IMPORTED GLOBAL)
  if(WIN32)
    set_target_properties(fringelux_dawn PROPERTIES
      IMPORTED_LOCATION "${FRINGELUX_DAWN_LIBRARY}"
      IMPORTED_IMPLIB "${FRINGELUX_DAWN_LIBRARY}")
  else()
    set_target_properties(fringelux_dawn PROPERTIES
      IMPORTED_LOCATION "${FRINGELUX_DAWN_LIBRARY}"
      IMPORTED_NO_SONAME TRUE)
  endif()
  add_library(fringelux::dawn ALIAS fringelux_dawn)
endif()

function(fringelux_use_dawn target)
  target_link_libraries(${target} PRIVATE fringelux::dawn)
  if(NOT WIN32)
    # Exactly $ORIGIN, also in the build tree: the binary must run with the copy beside it, as
    # shipped, never with the one under node_modules.
    set_target_properties(${target} PROPERTIES
      INSTALL_RPATH "$ORIGIN"
      BUILD_WITH_INSTALL_RPATH TRUE)
    # RUNPATH (not the older RPATH) so that LD_LIBRARY_PATH can still override it.
    target_link_options(${target} PRIVATE "LINKER:--enable-new-dtags")
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${FRINGELUX_DAWN_LIBRARY}" "$<TARGET_FILE_DIR:${target}>/"
    COMMENT "Copying Dawn beside ${target}"
    VERBATIM)
endfunction()
