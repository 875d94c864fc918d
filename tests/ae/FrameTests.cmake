# Frames, parameter changes and the About panel, through the module in the test host and, where a
# test needs the engine or the panel in its own hands, with the adapter's units linked in.
add_library(fringelux_ae_frame_test_support OBJECT FrameTestSupport.cpp)
target_link_libraries(fringelux_ae_frame_test_support PUBLIC
  fringelux_ae_test_support fringelux_effect_gpu_test_support)
fringelux_warnings(fringelux_ae_frame_test_support)

# Under ThreadSanitizer the effect tests' suppressions of the uninstrumented libraries apply.
fringelux_add_gtest(ae_frame_tests LABEL ae TIMEOUT 300
  SOURCES FrameTest.cpp
  LIBS fringelux_ae_frame_test_support fringelux_ae_test_support fringelux_ae_test_host
       fringelux_effect_gpu_test_support fringelux_effect_sanitizer_options
  ENVIRONMENT ${FRINGELUX_AE_TEST_ENV})
fringelux_use_dawn(ae_frame_tests)

# Suites and handles given back under hosts that refuse or empty a suite or a lock.
fringelux_add_gtest(ae_suite_balance_tests LABEL ae
  SOURCES SuiteBalanceTest.cpp
  LIBS fringelux_ae_frame_test_support fringelux_ae_test_support fringelux_ae_test_host
       fringelux_effect_gpu_test_support
  ENVIRONMENT ${FRINGELUX_AE_TEST_ENV})
fringelux_use_dawn(ae_suite_balance_tests)

# The Windows build runs the frame tests only.
if(WIN32)
  return()
endif()

fringelux_add_gtest(ae_browse_tests LABEL ae
  SOURCES BrowseButtonTest.cpp
  LIBS fringelux_ae_frame_test_support fringelux_ae_test_support fringelux_ae_test_host
       fringelux_effect_gpu_test_support
  ENVIRONMENT ${FRINGELUX_AE_TEST_ENV})
fringelux_use_dawn(ae_browse_tests)

# The adapter's units in the test's own process: the test holds the engine and the panel.
fringelux_add_gtest(ae_fallback_tests LABEL ae
  SOURCES FallbackFrameTest.cpp
  LIBS fringelux_test_analytics_destination fringelux_ae_adapter fringelux_ae_test_support fringelux_ae_test_host
  ENVIRONMENT ${FRINGELUX_AE_TEST_ENV})
fringelux_use_dawn(ae_fallback_tests)

fringelux_add_gtest(ae_panel_tests LABEL ae
  SOURCES AboutPanelTest.cpp
  LIBS fringelux_test_analytics_destination fringelux_ae_adapter fringelux_ae_test_support fringelux_ae_test_host fringelux_tool_stb)
fringelux_use_dawn(ae_panel_tests)
target_compile_definitions(ae_panel_tests PRIVATE FRINGELUX_AE_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/golden")

fringelux_add_gtest(ae_source_tests LABEL ae
  SOURCES AESourceTest.cpp
  LIBS fringelux_test_analytics_destination fringelux_ae_adapter fringelux_ae_test_host)
fringelux_use_dawn(ae_source_tests)

# The demo tool as the README runs it.
fringelux_add_gtest(ae_render_tool_tests LABEL ae
  SOURCES RenderToolTest.cpp
  LIBS fringelux_ae_test_support fringelux_ae_test_host fringelux_tool_stb
  ENVIRONMENT ${FRINGELUX_AE_TEST_ENV})
target_compile_definitions(ae_render_tool_tests PRIVATE
  FRINGELUX_AE_RENDER_TOOL="$<TARGET_FILE:fringelux-ae-render>"
  FRINGELUX_SAMPLE_IMAGE="${PROJECT_SOURCE_DIR}/samples/sample.png")
add_dependencies(ae_render_tool_tests fringelux-ae-render)
