# fringelux_add_gtest(<target> LABEL <subsystem> SOURCES ... [LIBS ...] [ENVIRONMENT VAR=value ...])
#
# Builds a GoogleTest program linked with the shared test main (which points HOME and
# XDG_DATA_HOME at a fresh temporary folder before any test runs) and registers every
# test case as its own CTest test, so process-wide state never leaks between cases.
include(GoogleTest)
find_package(GTest REQUIRED)

function(fringelux_add_gtest target)
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  if(NOT ARG_LABEL)
    message(FATAL_ERROR "fringelux_add_gtest(${target}): LABEL is required")
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE fringelux_test_support GTest::gtest GTest::gmock ${ARG_LIBS})
  fringelux_warnings(${target})
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES
      LABELS "${ARG_LABEL}"
      TIMEOUT ${ARG_TIMEOUT}
      ENVIRONMENT "${ARG_ENVIRONMENT}")
endfunction()
