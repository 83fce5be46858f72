/*
 * Builds an Exception from its message, which is kept as given and also encoded once as UTF-8 for
 * what().
 */
#include "Exception.h"

// Encoding here, not in what(), gives what() a pointer that stays valid as long as the exception.
Exception::Exception(const UnicodeString& message) : Message(message), utf8_(message.toUtf8()) {}
