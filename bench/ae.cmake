# After Effects adapter benchmark: a 1920 x 1080 smart render through the AE test host and the
# plug-in beside fringelux::Render on the same frame in the same run. Needs
# VK_ICD_FILENAMES=/usr/lib/chromium/vk_swiftshader_icd.json on a machine without a GPU.
if(TARGET fringelux_ae_test_host AND TARGET fringelux_ae)
  include(FringeluxDawn)
  fringelux_add_benchmark(bench_ae_render SOURCES ae_render_bench.cpp
    LIBS fringelux_ae_test_host fringelux::effect)
  fringelux_use_dawn(bench_ae_render)
  target_compile_definitions(bench_ae_render PRIVATE FRINGELUX_AE_BUNDLE="${CMAKE_BINARY_DIR}/Fringelux.plugin")
  add_dependencies(bench_ae_render fringelux_ae)
endif()
