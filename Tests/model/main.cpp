/*
 * Starts Qt and the test framework, runs every test, then checks for leaks while the application
 * object still exists.
 */
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "support/LeakCheck.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    checkLeaksBeforeTheApplicationGoes();
    return status;
}
