#pragma once
// The program's own entry point, which main() hands over to. The four
// arguments stand for the instance, the previous instance, the command line
// and the show command; the program uses none of them.
using HINSTANCE = void*;

int wWinMain(HINSTANCE instance, HINSTANCE previous, wchar_t* commandLine, int showCommand);
