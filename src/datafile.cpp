/*
 * Turns a page of bar lines and chord indexes into the data file's one line and back.
 * unreadablebar runs readpage on the text a save reads back and compares the result bar by bar
 * with the page, to say why the page would not reopen as itself.
 */
#include "datafile.h"

#include "Exception.h"
#include "SysUtils.h"

UnicodeString writepage(const DataPage& page) {
    UnicodeString buf;
    for (const UnicodeString& line : page.lines)
        buf += line;
    for (int chord : page.chords)
        buf += UnicodeString(",") + UnicodeString(chord + chordOffset);
    return buf;
}

DataPage readpage(const UnicodeString& buf) {
    DataPage page;
    // SubString counts from 1: sixteen 8-character fields fill positions 1 to 128, leaving p at
    // 129, the first comma.
    int p = 1;
    for (int N = 0; N < barCount; N++) {
        page.lines[N] = buf.SubString(p, barLength);
        p += barLength;
    }
    p += chordFieldStride - chordFieldLength; // past the first ","
    for (int N = 0; N < barCount; N++) {
        UnicodeString field = buf.SubString(p, chordFieldLength);
        UnicodeString bar = UnicodeString("bar ") + UnicodeString(N + 1);
        int value;
        try {
            value = StrToInt(field);
        } catch (Exception& exc) {
            throw Exception(bar + UnicodeString("'s chord field: ") + exc.Message);
        }
        // A field that converts but lies outside 10 to 33, such as "34", is refused here; in
        // range, "29" is stored as chord 19.
        if (value < chordOffset || value >= chordOffset + chordCount)
            throw Exception(bar + UnicodeString("'s chord field \"") + field +
                            UnicodeString("\" is not a chord (") + UnicodeString(chordOffset) +
                            UnicodeString(" to ") + UnicodeString(chordOffset + chordCount - 1) +
                            UnicodeString(")."));
        page.chords[N] = value - chordOffset;
        p += chordFieldStride;
    }
    return page;
}

namespace {
bool holdsLineBreak(const UnicodeString& line) {
    for (int i = 1; i <= line.Length(); i++)
        if (line.SubString(i, 1) == "\r" || line.SubString(i, 1) == "\n")
            return true;
    return false;
}
} // namespace

UnicodeString unreadablebar(const DataPage& page, const UnicodeString& readBack) {
    DataPage back;
    UnicodeString refused;
    try {
        back = readpage(readBack);
        if (back.lines == page.lines && back.chords == page.chords)
            return {};
    } catch (Exception& exc) {
        // A refused read leaves back as it was built, so the bar comparisons below are skipped and
        // the reader's message is what remains to return.
        refused = exc.Message;
    }
    // Bars are checked in order and the first with any problem is named, so an earlier bar's
    // mismatch outranks a later bar's own fault.
    for (int N = 0; N < barCount; N++) {
        UnicodeString bar = UnicodeString("bar ") + UnicodeString(N + 1);
        // A break splits the file's one line: everything after it is lost.
        if (holdsLineBreak(page.lines[N]))
            return bar + UnicodeString("'s line holds a line break.");
        // A 7-character line shifts every later field one place, so the short bar itself is
        // blamed, not the bars it displaces.
        if (page.lines[N].Length() != barLength)
            return bar + UnicodeString("'s line has ") + UnicodeString(page.lines[N].Length()) +
                   UnicodeString(" characters, ") + UnicodeString(barLength) +
                   UnicodeString(" are needed.");
        if (page.chords[N] < 0 || page.chords[N] >= chordCount)
            return bar + UnicodeString(" has no chord selected.");
        if (refused.IsEmpty() && !(back.lines[N] == page.lines[N]))
            return bar + UnicodeString("'s line would open as \"") + back.lines[N] +
                   UnicodeString("\".");
        if (refused.IsEmpty() && back.chords[N] != page.chords[N])
            return bar + UnicodeString("'s chord would open as another.");
    }
    return refused;
}
