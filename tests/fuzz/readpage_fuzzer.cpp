// Any text given to the data file reader either becomes a page that "save"
// can write back unchanged, or is refused with a message to show.
#include "Exception.h"
#include "TStringList.h"
#include "datafile.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// After a UTF-16 byte order mark the bytes are raw UTF-16 units, lone
// surrogates and all; otherwise UTF-8, with bad sequences replaced.
UnicodeString textOf(const std::uint8_t* data, std::size_t size) {
    const bool little = size >= 2 && data[0] == 0xFF && data[1] == 0xFE;
    const bool big = size >= 2 && data[0] == 0xFE && data[1] == 0xFF;
    if (!little && !big)
        return UnicodeString(
            QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    QString text;
    for (std::size_t i = 2; i + 1 < size; i += 2)
        text += QChar(char16_t(little ? data[i] | data[i + 1] << 8 : data[i] << 8 | data[i + 1]));
    return UnicodeString(text);
}

[[noreturn]] void fail(const char* what, const UnicodeString& text) {
    std::fprintf(stderr, "readpage: %s; text read: %s\n", what, text.toUtf8().c_str());
    std::abort();
}

bool samePage(const DataPage& a, const DataPage& b) {
    return a.lines == b.lines && a.chords == b.chords;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const UnicodeString text = textOf(data, size);
    DataPage page;
    try {
        page = readpage(text);
    } catch (const Exception& refusal) {
        if (refusal.Message.IsEmpty())
            fail("refused without a message", text);
        return 0;
    }

    for (const UnicodeString& line : page.lines)
        if (line.Length() > barLength)
            fail("a bar line is longer than its field", text);
    for (int chord : page.chords)
        if (chord < 0 || chord >= chordCount)
            fail("a chord index outside the chord list was accepted", text);

    // Shorter lines shift the fields, a line break splits the file: what save
    // calls readable must come back whole from the bytes it writes.
    TStringList file;
    file.SetText(writepage(page));
    const UnicodeString readBack = file.ReadBack();
    if (unreadablebar(page, readBack).IsEmpty()) {
        try {
            if (!samePage(readpage(readBack), page))
                fail("the page written back reads differently", text);
        } catch (const Exception&) {
            fail("the page written back is refused", text);
        }
    }
    return 0;
}
