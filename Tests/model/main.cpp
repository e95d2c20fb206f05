#include <QCoreApplication>
#include <gtest/gtest.h>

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

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
#ifdef VIMA_LEAK_CHECK
    // The leak check runs once every test is done and before the application
    // object goes: going, it stops the shared pool's threads, which Qt
    // detaches, and one still ending as the process exits holds the only
    // pointer to its per-thread data, which a check at exit takes for lost.
    __lsan_do_leak_check();
#endif
    return status;
}
