#include "EventDispatch.h"

#include "Exception.h"
#include "SoundDevice.h"
#include "TApplication.h"

#include <exception>

namespace {
// The tones a handler gives are one play, over when it returns or throws
// (before any message about it is shown).
struct HandlerPlay {
    ~HandlerPlay() { EndOfTones(); }
};

void raiseAsOnePlay(const std::function<void()>& raise) {
    const HandlerPlay play;
    raise();
}
} // namespace

void DispatchEvent(const std::function<void()>& raise) {
    try {
        raiseAsOnePlay(raise);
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
