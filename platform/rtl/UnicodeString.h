#pragma once
// The program's text: reference-counted UTF-16 with 1-based positions.
#include <QString>

#include <iosfwd>

class UnicodeString {
public:
    UnicodeString() = default;         // empty, holds no buffer
    UnicodeString(const char* latin1); // each byte becomes one UTF-16 unit
    explicit UnicodeString(int value); // decimal, '-' for negatives
    explicit UnicodeString(const QString& text) : text_(text) {}

    int Length() const { return int(text_.size()); }
    bool IsEmpty() const { return text_.isEmpty(); }
    // The characters from `index` (1-based) on, at most `count` of them; fewer
    // where the text ends first. An index below 1 counts from 1; a count of 0
    // or less, or an index beyond the end, gives the empty text.
    UnicodeString SubString(int index, int count) const;

    UnicodeString& operator+=(const UnicodeString& other);
    friend UnicodeString operator+(const UnicodeString& a, const UnicodeString& b);
    // Exact UTF-16 units: no case folding, trimming or normalisation.
    friend bool operator==(const UnicodeString& a, const UnicodeString& b) {
        return a.text_ == b.text_;
    }

    const QString& qstring() const { return text_; }
    std::string toUtf8() const;

private:
    QString text_;
};


std::ostream& operator<<(std::ostream& out, const UnicodeString& text);
