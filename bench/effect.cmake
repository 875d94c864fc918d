# Effect-core benchmarks: pixel conversion beside a plain memcpy, and whole frames through the
# GPU. The render benchmark needs VK_ICD_FILENAMES=/usr/lib/chromium/vk_swiftshader_icd.json.
include(FringeluxDawn)

fringelux_add_benchmark(bench_effect_conversion SOURCES effect_conversion_bench.cpp LIBS fringelux::effect)
fringelux_use_dawn(bench_effect_conversion)

fringelux_add_benchmark(bench_effect_render SOURCES effect_render_bench.cpp LIBS fringelux::effect)
fringelux_use_dawn(bench_effect_render)
