# fringelux_add_gtest(<target> LABEL <subsystem> SOURCES ... [LIBS ...] [ENVIRONMENT VAR=value ...]
#                     [VULKAN_DRIVER <manifest>])
#
# Builds a GoogleTest program linked with the shared test main (which points HOME and
# XDG_DATA_HOME at a fresh temporary folder before any test runs) and registers every
# test case as its own CTest test, so process-wide state never leaks between cases.
# VULKAN_DRIVER names the only Vulkan driver the tests may load; without it they get none,
# whatever the machine has installed (the test main pins the loader, VulkanDriver.h).
include(GoogleTest)
find_package(GTest REQUIRED)

# The CPU Vulkan driver that the tests on the real device run on.
set(FRINGELUX_SWIFTSHADER_ICD /usr/lib/chromium/vk_swiftshader_icd.json)

function(fringelux_add_gtest target)
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT;VULKAN_DRIVER" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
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
    TEST_LIST ${target}_TESTS
    PROPERTIES
      LABELS "${ARG_LABEL}"
      TIMEOUT ${ARG_TIMEOUT})
  # An empty driver name means no driver (the test main turns it into a missing manifest).
  list(PREPEND ARG_ENVIRONMENT "VK_ICD_FILENAMES=${ARG_VULKAN_DRIVER}")
  # A list-valued ENVIRONMENT does not survive discovery's argument passing, so it is
  # applied by a script that CTest runs after the discovered tests are defined.
  if(ARG_ENVIRONMENT)
    set(env_script "${CMAKE_CURRENT_BINARY_DIR}/${target}_environment.cmake")
    file(WRITE "${env_script}"
      "if(${target}_TESTS)\n"
      "  set_tests_properties(\${${target}_TESTS} PROPERTIES ENVIRONMENT [==[${ARG_ENVIRONMENT}]==])\n"
      "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${env_script}")
  endif()
endfunction()
