// Built into every test executable of a VELLUMARK_TSAN tree.
// Qt is not built with ThreadSanitizer: its own locks (the futex-based QMutex) and atomics are
// invisible to it, so the hand-over at a QThread's end (QWaitCondition) and the queued-event
// delivery (arguments freed on the receiving thread) are reported as races inside Qt. Our own
// shared state is guarded by std::mutex and std::atomic, which ThreadSanitizer follows.
extern "C" const char* __tsan_default_suppressions() { return "race:libQt6Core.so\n"; }
