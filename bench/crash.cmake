# Crash reports: reading a full-size report back and testing it against the module bounds.
fringelux_add_benchmark(bench_crash SOURCES crash_bench.cpp LIBS fringelux::crash)
