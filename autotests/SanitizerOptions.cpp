// Built into every test executable of a sanitizer tree: the options the tests run with, whatever
// the environment says (ctest hands a test one environment entry only).
extern "C" const char* __asan_default_options() { return "detect_leaks=1:abort_on_error=1"; }
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
