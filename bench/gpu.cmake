# GPU engine benchmark: one 1920x1080 frame's GPU work on this machine's device.
fringelux_add_benchmark(bench_gpu SOURCES ${CMAKE_CURRENT_LIST_DIR}/gpu_bench.cpp LIBS fringelux::gpu)
fringelux_use_dawn(bench_gpu)
