#include "TApplication.h"

#include <QApplication>
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
// Fontconfig keeps a cache block the leak checker cannot see it holding; a
// test that asks the checker for leaks must not count it.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif

namespace {
QtMessageHandler qtHandler = nullptr;

// The offscreen platform says so each time a drop-down list opens.
void dropPlatformNotices(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (!text.startsWith(QLatin1StringView("This plugin does not support")))
        qtHandler(type, context, text);
}
} // namespace

int main(int argc, char** argv) {
    // Set here as well as in ctest's environment: the build lists the tests by
    // running this program, and it must start without a display then too.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    qtHandler = qInstallMessageHandler(dropPlatformNotices);
    QApplication app(argc, argv);
    TApplication application;
    Application = &application;
    return RUN_ALL_TESTS();
}
