#include "Entry.h"
#include "TApplication.h"

#include <QApplication>
#include <QDir>
#include <QIcon>

int main(int argc, char** argv) {
    // The command line belongs to nobody: Qt sees only the program's name, so
    // options such as -style or -platform change nothing.
    int qtArgc = 1;
    char* qtArgv[] = {argc > 0 ? argv[0] : const_cast<char*>("zarvane"), nullptr};
    QApplication app(qtArgc, qtArgv);
    // Links the windows to the installed launcher and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(ZARVANE_APP_ID));
    // The program's icon, in every size it is built with; windows without an
    // icon of their own show it.
    QIcon icon;
    for (const QFileInfo& picture : QDir(QStringLiteral(":/mainicon")).entryInfoList())
        icon.addFile(picture.filePath());
    QApplication::setWindowIcon(icon);
    // Declared after the QApplication, so the forms it owns go before Qt does.
    TApplication application;
    Application = &application;
    wchar_t noCommandLine[] = L"";
    return wWinMain(nullptr, nullptr, noCommandLine, 1);
}
