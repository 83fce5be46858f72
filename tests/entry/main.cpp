#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // The window is never seen, and the build lists the tests by running this
    // program where no display may exist.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
