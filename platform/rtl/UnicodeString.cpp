/*
 * Out-of-line members of UnicodeString: text from Latin-1 bytes or an int, 1-based substrings,
 * concatenation, and UTF-8 output for streams.
 */
#include "UnicodeString.h"

#include <ostream>

UnicodeString::UnicodeString(const char* latin1) : text_(QString::fromLatin1(latin1)) {}

UnicodeString::UnicodeString(int value) : text_(QString::number(value)) {}

UnicodeString UnicodeString::SubString(int index, int count) const {
    // An index below 1 is raised to 1: on "abcdef", SubString(0, 3) takes mid(0, 3), giving "abc".
    if (index < 1)
        index = 1;
    if (count <= 0 || index > Length())
        return {};
    return UnicodeString(text_.mid(index - 1, count));
}

UnicodeString& UnicodeString::operator+=(const UnicodeString& other) {
    text_ += other.text_;
    return *this;
}

UnicodeString operator+(const UnicodeString& a, const UnicodeString& b) {
    return UnicodeString(a.text_ + b.text_);
}

std::string UnicodeString::toUtf8() const {
    return text_.toStdString();
}

std::ostream& operator<<(std::ostream& out, const UnicodeString& text) {
    // Streamed in quotes, so an empty text still shows as "".
    return out << '"' << text.toUtf8() << '"';
}
