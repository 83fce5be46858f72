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
        Exception shown{UnicodeString(QString::fromUtf8(e.what()))};
        Application->ShowException(&shown);
    } catch (...) {
        Exception shown{UnicodeString()};
        Application->ShowException(&shown);
    }
}
