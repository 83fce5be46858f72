#include "Entry.h"
#include "Exception.h"
#include "TApplication.h"
#include "brisvale00.h"

int wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
    try {
        Application->Initialize();
        Application->MainFormOnTaskBar = true;
        Application->CreateForm(&Form2);
        Application->Run();
    } catch (Exception& exception) {
        Application->ShowException(&exception);
    } catch (...) {
        // Whatever else escapes is shown as a platform exception without text.
        Exception empty("");
        Application->ShowException(&empty);
    }
    return 0;
}
