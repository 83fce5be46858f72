#pragma once
// The exception family the program catches: Exception and what derives from it.
#include "UnicodeString.h"

#include <exception>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(const UnicodeString& message);
    const char* what() const noexcept override { return utf8_.c_str(); }

    UnicodeString Message;

private:
    std::string utf8_;
};

// A file cannot be created or written.
class EFCreateError : public Exception {
public:
    using Exception::Exception;
};

// A file cannot be opened or read.
class EFOpenError : public Exception {
public:
    using Exception::Exception;
};

// A text is not a value of the type asked for.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};
