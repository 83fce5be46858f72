#include "Entry.h"
#include "TApplication.h"

#include <QApplication>

int main(int argc, char** argv) {
    // The command line belongs to nobody: Qt sees only the program's name, so
    // options such as -style or -platform change nothing.
    int qtArgc = 1;
    char* qtArgv[] = {argc > 0 ? argv[0] : const_cast<char*>("zarvane"), nullptr};
    QApplication app(qtArgc, qtArgv);
    // Declared after the QApplication, so the forms it owns go before Qt does.
    TApplication application;
    Application = &application;
    wchar_t noCommandLine[] = L"";
    return wWinMain(nullptr, nullptr, noCommandLine, 1);
}
