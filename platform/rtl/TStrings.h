#pragma once
// A list of text lines; TStringList keeps its own, a combo box shows its items.
#include "UnicodeString.h"

class TStrings {
public:
    virtual ~TStrings() = default;

    virtual int Count() const = 0;
    virtual UnicodeString Strings(int index) const = 0;
    virtual int Add(const UnicodeString& line) = 0; // returns the new line's position
    virtual void Clear() = 0;

    // Makes this list's lines equal to `source`'s, in its order.
    void Assign(const TStrings* source);
    // Every line followed by CR LF, the last one included.
    UnicodeString Text() const;
    // Replaces the lines by those of `text`, split at CR LF, LF or CR.
    void SetText(const UnicodeString& text);
};
