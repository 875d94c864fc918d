# libcurl for the Windows build: Debian ships no MinGW libcurl, so the static library is
# cross-built from Debian's own curl source package (fetched by scripts/bootstrap.sh into
# build/deps/) with Windows' own TLS (Schannel). The result is kept in the build folder and
# reused by every later configure; delete build/windows/_deps/curl to rebuild it.
#
# Defines CURL::libcurl (static, CURL_STATICLIB, with the Windows libraries it needs).
include_guard(GLOBAL)

set(FRINGELUX_CURL_PREFIX "${CMAKE_BINARY_DIR}/_deps/curl")
set(curl_library "${FRINGELUX_CURL_PREFIX}/lib/libcurl.a")

if(NOT EXISTS "${curl_library}")
  file(GLOB curl_sources LIST_DIRECTORIES true "${PROJECT_SOURCE_DIR}/build/deps/curl-*")
  set(FRINGELUX_CURL_SOURCE_DIR "")
  foreach(dir IN LISTS curl_sources)
    if(EXISTS "${dir}/CMakeLists.txt")
      set(FRINGELUX_CURL_SOURCE_DIR "${dir}")
    endif()
  endforeach()
  if(NOT FRINGELUX_CURL_SOURCE_DIR)
    message(FATAL_ERROR "curl source not found under build/deps: run ./scripts/bootstrap.sh first")
  endif()
  message(STATUS "Cross-building libcurl from ${FRINGELUX_CURL_SOURCE_DIR} (once)")
  set(curl_build "${CMAKE_BINARY_DIR}/_deps/curl-build")
  file(MAKE_DIRECTORY "${curl_build}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S "${FRINGELUX_CURL_SOURCE_DIR}" -B "${curl_build}" -G Ninja
      "-DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}"
      -DCMAKE_BUILD_TYPE=Release
      "-DCMAKE_INSTALL_PREFIX=${FRINGELUX_CURL_PREFIX}"
      -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF
      -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBSSH=OFF
      -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF -DUSE_LIBIDN2=OFF
      -DCURL_DISABLE_LDAP=ON -DHTTP_ONLY=ON -DENABLE_UNIX_SOCKETS=OFF
    OUTPUT_FILE "${CMAKE_BINARY_DIR}/_deps/curl-configure.log"
    ERROR_FILE "${CMAKE_BINARY_DIR}/_deps/curl-configure.log"
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "configuring curl failed: see ${CMAKE_BINARY_DIR}/_deps/curl-configure.log")
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} --build "${curl_build}" --target install -j 8
    OUTPUT_FILE "${CMAKE_BINARY_DIR}/_deps/curl-build.log"
    ERROR_FILE "${CMAKE_BINARY_DIR}/_deps/curl-build.log"
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT EXISTS "${curl_library}")
    message(FATAL_ERROR "building curl failed: see ${CMAKE_BINARY_DIR}/_deps/curl-build.log")
  endif()
  file(REMOVE_RECURSE "${curl_build}")
endif()

if(NOT TARGET CURL::libcurl)
  add_library(CURL::libcurl STATIC IMPORTED GLOBAL)
  set_target_properties(CURL::libcurl PROPERTIES
    IMPORTED_LOCATION "${curl_library}"
    INTERFACE_INCLUDE_DIRECTORIES "${FRINGELUX_CURL_PREFIX}/include"
    INTERFACE_COMPILE_DEFINITIONS CURL_STATICLIB
    INTERFACE_LINK_LIBRARIES "ws2_32;crypt32;secur32;bcrypt;advapi32;normaliz;iphlpapi")
endif()
