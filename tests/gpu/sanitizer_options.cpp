// Points the sanitizers of the GPU test programs at their suppression files (only the driver
// libraries are suppressed; see the files). The sanitizer runtimes call these hooks before
// reading LSAN_OPTIONS / TSAN_OPTIONS, so options from the environment still apply on top.
// The hooks live in the programs themselves, not in the tests' environment, because the test
// registration passes only one environment variable through to each discovered test.
#ifndef FRINGELUX_GPU_LSAN_SUPPRESSIONS
#error "FRINGELUX_GPU_LSAN_SUPPRESSIONS must name tests/gpu/lsan.supp"
#endif
#ifndef FRINGELUX_GPU_TSAN_SUPPRESSIONS
#error "FRINGELUX_GPU_TSAN_SUPPRESSIONS must name tests/gpu/tsan.supp"
#endif

extern "C" {

__attribute__((used, visibility("default"))) const char* __lsan_default_options() {
    return "suppressions=" FRINGELUX_GPU_LSAN_SUPPRESSIONS ":print_suppressions=0";
}

__attribute__((used, visibility("default"))) const char* __tsan_default_options() {
    return "suppressions=" FRINGELUX_GPU_TSAN_SUPPRESSIONS;
}

}  // extern "C"
