# Dawn (WebGPU) from the pinned npm packages.
#
# Linux: a prebuilt shared library without a SONAME, so it is linked by its path, copied beside
# every binary that uses it and found there through RUNPATH $ORIGIN.
# Windows: webgpu_wrapper.dll, copied beside every binary and delay-loaded: binaries link a
# delay-import library of its WebGPU functions (made here with dlltool from the DLL's export
# table), so the Windows loader never looks for the DLL when it loads a plug-in. Hosts load
# plug-ins with a plain LoadLibrary, which does not search the plug-in's own folder for what it
# imports; the GPU engine loads the DLL itself, by full path from its module's folder, before its
# first WebGPU call (src/backend/gpu/platform/windows/webgpu_library.cpp).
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

# The delay-import library of the DLL's WebGPU functions. dlltool names the library's descriptor
# after the output file as given, so it writes a bare file name in its own folder: the engine's
# loader refers to that descriptor as __DELAY_IMPORT_DESCRIPTOR_libwebgpu_wrapper_delay_a.
function(fringelux_dawn_delay_library dll out)
  set(folder "${CMAKE_BINARY_DIR}/dawn")
  file(MAKE_DIRECTORY "${folder}")
  execute_process(COMMAND "${CMAKE_OBJDUMP}" -p "${dll}"
    OUTPUT_VARIABLE dump RESULT_VARIABLE status ERROR_VARIABLE error)
  # The export table lists each name as "[ <n>] <name>"; brackets would split a CMake list oddly.
  string(REGEX REPLACE "[][]" " " dump "${dump}")
  string(REGEX MATCHALL "[ \t]wgpu[A-Za-z0-9_]+" entries "${dump}")
  list(TRANSFORM entries STRIP)
  list(REMOVE_DUPLICATES entries)
  if(NOT status EQUAL 0 OR NOT entries)
    message(FATAL_ERROR "No WebGPU functions in the export table of ${dll}: ${error}")
  endif()
  list(JOIN entries "\n" exports)
  file(WRITE "${folder}/webgpu_wrapper.def" "LIBRARY webgpu_wrapper.dll\nEXPORTS\n${exports}\n")
  execute_process(COMMAND "${CMAKE_DLLTOOL}" --input-def webgpu_wrapper.def
                          --output-delaylib libwebgpu_wrapper_delay.a --dllname webgpu_wrapper.dll
    WORKING_DIRECTORY "${folder}" RESULT_VARIABLE status ERROR_VARIABLE error)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dlltool could not make the delay-import library of ${dll}: ${error}")
  endif()
  set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${dll}")
  set(${out} "${folder}/libwebgpu_wrapper_delay.a" PARENT_SCOPE)
endfunction()

if(NOT TARGET fringelux::dawn)
  add_library(fringelux_dawn SHARED IMPORTED GLOBAL)
  if(WIN32)
    fringelux_dawn_delay_library("${FRINGELUX_DAWN_LIBRARY}" dawn_delay_library)
    set_target_properties(fringelux_dawn PROPERTIES
      IMPORTED_LOCATION "${FRINGELUX_DAWN_LIBRARY}"
      IMPORTED_IMPLIB "${dawn_delay_library}")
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
