// Points ThreadSanitizer of the effect test programs at their suppression file (only libraries
// without instrumentation are suppressed; see the file). The runtime calls this hook before it
// reads TSAN_OPTIONS, so options from the environment still apply on top. The hook lives in the
// programs because the test registration passes only one environment variable per test.
#ifndef FRINGELUX_EFFECT_TSAN_SUPPRESSIONS
#error "FRINGELUX_EFFECT_TSAN_SUPPRESSIONS must name tests/effect/tsan.supp"
#endif

extern "C" {

__attribute__((used, visibility("default"))) const char* __tsan_default_options() {
    return "suppressions=" FRINGELUX_EFFECT_TSAN_SUPPRESSIONS;
}

}  // extern "C"
