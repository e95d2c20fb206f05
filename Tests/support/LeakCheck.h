#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define VIMA_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VIMA_LEAK_CHECK 1
#endif
#endif
#ifdef VIMA_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

// Runs the leak check of a Qt test program once every test is done and
// before its application object goes: going, that object stops Qt's shared
// pool's threads, which Qt detaches, and one still ending as the process
// exits holds the only pointer to its per-thread data, which a check at exit
// takes for lost. A real leak fails the program here as it would at exit.
inline void checkLeaksBeforeTheApplicationGoes() {
#ifdef VIMA_LEAK_CHECK
    __lsan_do_leak_check();
#endif
}
