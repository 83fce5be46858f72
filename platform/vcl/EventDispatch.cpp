#include "EventDispatch.h"

#include "Exception.h"
#include "TApplication.h"

#include <exception>

void DispatchEvent(const std::function<void()>& raise) {
    try {
        raise();
    } catch (Exception& e) {
        Application->ShowException(&e);
    } catch (const std::exception& e) {
        // Unlike the program's start-up guard, which shows any foreign
        // exception without text, the loop keeps going after this one, so the
        // user is told what failed (out of memory, say).
        Exception shown{UnicodeString(QString::fromUtf8(e.what()))};
        Application->ShowException(&shown);
    } catch (...) {
        Exception shown{UnicodeString()};
        Application->ShowException(&shown);
    }
}
