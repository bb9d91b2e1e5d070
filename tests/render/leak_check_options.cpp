// The sanitizer's leak check stops every thread at exit and reads its thread-local storage; the
// GL driver's threads leave entries it cannot read, and the check itself then crashes ("Tracer
// caught signal 11", after every test passed). Leaks are still found; only those roots go unread.
extern "C" const char* __lsan_default_options() { return "use_tls=0"; }
