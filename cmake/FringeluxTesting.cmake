# fringelux_add_gtest(<target> LABEL <subsystem> SOURCES ... [LIBS ...] [ENVIRONMENT VAR=value ...]
#                     [VULKAN_DRIVER <manifest>] [WORKING_DIRECTORY <folder>])
#
# Builds a GoogleTest program linked with the shared test main (which points the user's
# folders at a fresh temporary folder before any test runs) and registers every test case as
# its own CTest test, so process-wide state never leaks between cases.
# WORKING_DIRECTORY is the tests' current folder (default: the calling folder's build folder).
# VULKAN_DRIVER names the only Vulkan driver the tests may load; without it they get none,
# whatever the machine has installed (the test main pins the loader, VulkanDriver.h; under
# Wine the runner, cmake/wine-run.sh, names a missing manifest for an empty name).
#
# In the Windows build the programs run under Wine (cmake/wine-run.sh, the cross-compiling
# emulator): every test also carries the label "windows" and needs the Wine session fixture,
# whose set-up starts the session and whose clean-up ends it.
include(GoogleTest)
if(WIN32)
  # Debian's GoogleTest sources, built with the cross compiler.
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/_deps/googletest EXCLUDE_FROM_ALL SYSTEM)
  # GoogleTest's own build names its targets GTest::gtest and GTest::gmock as well.

  add_test(NAME wine_session_start COMMAND ${FRINGELUX_WINE_RUN} ${FRINGELUX_WINE_STATE} start)
  add_test(NAME wine_session_stop COMMAND ${FRINGELUX_WINE_RUN} ${FRINGELUX_WINE_STATE} stop)
  set_tests_properties(wine_session_start PROPERTIES FIXTURES_SETUP wine_session LABELS windows)
  set_tests_properties(wine_session_stop PROPERTIES FIXTURES_CLEANUP wine_session LABELS windows)
else()
  find_package(GTest REQUIRED)
endif()

# The CPU Vulkan driver that the tests on the real device run on.
set(FRINGELUX_SWIFTSHADER_ICD /usr/lib/chromium/vk_swiftshader_icd.json)

function(fringelux_add_gtest target)
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT;VULKAN_DRIVER;WORKING_DIRECTORY" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  if(NOT ARG_LABEL)
    message(FATAL_ERROR "fringelux_add_gtest(${target}): LABEL is required")
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  if(NOT ARG_WORKING_DIRECTORY)
    set(ARG_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE fringelux_test_support GTest::gtest GTest::gmock ${ARG_LIBS})
  fringelux_warnings(${target})
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${ARG_WORKING_DIRECTORY}
    TEST_LIST ${target}_TESTS
    PROPERTIES
      LABELS "${ARG_LABEL}"
      TIMEOUT ${ARG_TIMEOUT})
  # An empty driver name means no driver (the test main turns it into a missing manifest).
  list(PREPEND ARG_ENVIRONMENT "VK_ICD_FILENAMES=${ARG_VULKAN_DRIVER}")
  # List-valued properties do not survive discovery's argument passing, so they are applied by
  # a script that CTest runs after the discovered tests are defined: the ENVIRONMENT and, in
  # the Windows build, the second label and the Wine session fixture.
  set(late_properties "")
  if(ARG_ENVIRONMENT)
    string(APPEND late_properties " ENVIRONMENT [==[${ARG_ENVIRONMENT}]==]")
  endif()
  if(WIN32)
    string(APPEND late_properties " LABELS [==[${ARG_LABEL};windows]==] FIXTURES_REQUIRED wine_session")
  endif()
  if(late_properties)
    set(late_script "${CMAKE_CURRENT_BINARY_DIR}/${target}_properties.cmake")
    file(WRITE "${late_script}"
      "if(${target}_TESTS)\n"
      "  set_tests_properties(\${${target}_TESTS} PROPERTIES${late_properties})\n"
      "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${late_script}")
  endif()
endfunction()
