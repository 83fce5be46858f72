#include "Entry.h"
#include "brisvale00.h"

int wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) { return 0; }
