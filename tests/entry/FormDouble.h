#pragma once
// The main window's stand-in: its constructor runs what the test sets here,
// so that whatever that throws leaves the constructor.
#include <functional>

class TForm2;

extern std::function<void(TForm2&)> whileTheWindowIsMade;
