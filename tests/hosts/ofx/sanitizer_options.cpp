// Points LeakSanitizer of the programs that load the OpenFX bundle at their suppression file (only
// OpenSSL's one-time state is listed; see the file). The runtime calls this hook before it reads
// LSAN_OPTIONS, so options from the environment still apply on top. The hook lives in the
// programs because the test registration passes only one environment variable per test.
#ifndef FRINGELUX_OFX_LSAN_SUPPRESSIONS
#error "FRINGELUX_OFX_LSAN_SUPPRESSIONS must name tests/hosts/ofx/lsan.supp"
#endif

extern "C" {

__attribute__((used, visibility("default"))) const char* __lsan_default_options() {
    return "suppressions=" FRINGELUX_OFX_LSAN_SUPPRESSIONS ":print_suppressions=0";
}

}  // extern "C"
