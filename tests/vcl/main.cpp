#include "TApplication.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Set here rather than in ctest's environment: the build lists the tests
    // by running this program too, and it must start without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    TApplication application;
    Application = &application;
    return RUN_ALL_TESTS();
}
