#include "datafile.h"

#include "Exception.h"
#include "SysUtils.h"

UnicodeString writepage(const DataPage& page) {
    UnicodeString buf;
    for (const UnicodeString& line : page.lines)
        buf += line;
    for (int chord : page.chords)
        buf += UnicodeString(",") + UnicodeString(chord + 10);
    return buf;
}

DataPage readpage(const UnicodeString& buf) {
    DataPage page;
    int p = 1;
    for (int N = 0; N < 16; N++) {
        page.lines[N] = buf.SubString(p, barLength);
        p += N < 15 ? barLength : barLength + 1; // past the first ","
    }
    for (int N = 0; N < 16; N++) {
        UnicodeString field = buf.SubString(p, 2);
        UnicodeString bar = UnicodeString("bar ") + UnicodeString(N + 1);
        int value;
        try {
            value = StrToInt(field);
        } catch (Exception& exc) {
            throw Exception(bar + UnicodeString("'s chord field: ") + exc.Message);
        }
        if (value < 10 || value > 33)
            throw Exception(bar + UnicodeString("'s chord field \"") + field +
                            UnicodeString("\" is not a chord (10 to 33)."));
        page.chords[N] = value - 10;
        p += 3;
    }
    return page;
}

UnicodeString unreadablebar(const DataPage& page) {
    for (int N = 0; N < 16; N++) {
        UnicodeString bar = UnicodeString("bar ") + UnicodeString(N + 1);
        if (page.lines[N].Length() != barLength)
            return bar + UnicodeString("'s line has ") + UnicodeString(page.lines[N].Length()) +
                   UnicodeString(" characters, 8 are needed.");
        if (page.chords[N] < 0 || page.chords[N] > 23)
            return bar + UnicodeString(" has no chord selected.");
    }
    return {};
}
