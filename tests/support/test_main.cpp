// Every suite's main: a QApplication on the offscreen platform, so no display is needed, under
// one UTF-8 locale whatever the environment names, so that case folding and formatting give
// the same results on every machine.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "locales.h"

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    try {
        testsupport::SelectProcessLocale("C.UTF-8");  // before Qt selects the user's
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
