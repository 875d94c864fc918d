# Third-party libraries of the Windows (mingw-w64) build. Debian's header-only libraries are
# used as they are; libcurl is cross-built from Debian's source (FringeluxCurlWindows);
# SHA-256 comes from Windows' CNG and the row loop from the Windows thread pool, so neither
# OpenSSL nor TBB is needed here.
include_guard(GLOBAL)

find_package(Threads REQUIRED)
include(FringeluxCurlWindows)

# Header-only libraries from Debian: only their own folders are put on the include path
# (never /usr/include itself, whose C library headers are not MinGW's).
set(host_headers "${CMAKE_BINARY_DIR}/_deps/host-headers")
file(MAKE_DIRECTORY "${host_headers}")
foreach(pair "nlohmann=/usr/include/nlohmann" "stb=/usr/include/stb")
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 name)
  list(GET pair 1 target)
  if(NOT EXISTS "${target}")
    message(FATAL_ERROR "${target} not found: run ./scripts/bootstrap.sh first")
  endif()
  file(CREATE_LINK "${target}" "${host_headers}/${name}" SYMBOLIC)
endforeach()

add_library(fringelux_nlohmann_json INTERFACE)
target_include_directories(fringelux_nlohmann_json SYSTEM INTERFACE "${host_headers}")
add_library(nlohmann_json::nlohmann_json ALIAS fringelux_nlohmann_json)

add_library(stb_headers INTERFACE)
target_include_directories(stb_headers SYSTEM INTERFACE "${host_headers}/stb")
