// Stands in for the program's entry point, linked as the deliverable is: it
// tells which desktop entry the platform names, and whether an exception
// thrown inside Qt reaches the program's handler.
#include "Entry.h"

#include <QByteArray>
#include <QGuiApplication>

#include <cstdio>
#include <limits>
#include <new>

int wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
    std::printf("desktop file name: %s\n", qPrintable(QGuiApplication::desktopFileName()));
    try {
        // No such array fits in memory, so Qt throws std::bad_alloc.
        QByteArray impossible(std::numeric_limits<qsizetype>::max(), 'x');
        std::printf("Qt made an array of %lld bytes\n", static_cast<long long>(impossible.size()));
    } catch (const std::bad_alloc&) {
        std::puts("caught the exception Qt threw");
    }
    std::fflush(stdout);
    return 0;
}
