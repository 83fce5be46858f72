#pragma once
// Controls raise the program's events through here, so that no exception from
// a handler ever unwinds into Qt's event machinery.
#include <functional>

// Runs `raise`; an exception that leaves it is shown through
// Application->ShowException (anything that is no Exception as an Exception
// with the what() text, or an empty message) and goes no further.
void DispatchEvent(const std::function<void()>& raise);
