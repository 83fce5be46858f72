#include "TStrings.h"

void TStrings::Assign(const TStrings* source) {
    if (source == this)
        return;
    Clear();
    for (int i = 0; i < source->Count(); ++i)
        Add(source->Strings(i));
}

UnicodeString TStrings::Text() const {
    QString text;
    for (int i = 0; i < Count(); ++i) {
        text += Strings(i).qstring();
        text += u"\r\n";
    }
    return UnicodeString(text);
}

void TStrings::SetText(const UnicodeString& text) {
    const QString all = text.qstring(); // a shared copy: `text` may live in what Clear() frees
    Clear();
    qsizetype lineStart = 0;
    qsizetype i = 0;
    while (i < all.size()) {
        const QChar c = all[i];
        if (c != u'\r' && c != u'\n') {
            ++i;
            continue;
        }
        Add(UnicodeString(all.mid(lineStart, i - lineStart)));
        i += (c == u'\r' && i + 1 < all.size() && all[i + 1] == u'\n') ? 2 : 1;
        lineStart = i;
    }
    // Text after the last break is a line of its own; a final break adds none.
    if (lineStart < all.size())
        Add(UnicodeString(all.mid(lineStart)));
}
