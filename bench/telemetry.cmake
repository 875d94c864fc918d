# Caller's cost of the analytics client's capture calls; uses the test suite's loopback server.
if(TARGET fringelux_test_support)
  fringelux_add_benchmark(bench_telemetry SOURCES telemetry_bench.cpp
    LIBS fringelux::telemetry fringelux_test_support)
  # The client tests' shared configuration (ClientFixture.h).
  target_include_directories(bench_telemetry PRIVATE ${PROJECT_SOURCE_DIR}/tests/telemetry)
endif()
