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
        int value = StrToInt(field);
        if (value < 10 || value > 33)
            throw Exception(UnicodeString("Bar ") + UnicodeString(N + 1) +
                            UnicodeString(": chord field \"") + field +
                            UnicodeString("\" is not a chord (10 to 33)."));
        page.chords[N] = value - 10;
        p += 3;
    }
    return page;
}
