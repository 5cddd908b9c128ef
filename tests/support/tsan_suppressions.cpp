// What ThreadSanitizer is told to pass over in the test programs of the
// -DQORVANE_TSAN=ON build, linked into each of them.
//
// The shared table's lock is a process-shared robust mutex taken with
// pthread_mutex_clocklock, which this ThreadSanitizer does not intercept: it
// sees only the unlock and reports it as the unlock of an unlocked mutex.
extern "C" const char* __tsan_default_suppressions() { return "mutex:platform::SharedBlock::Unlock\n"; }
