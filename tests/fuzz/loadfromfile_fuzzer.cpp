// Any bytes in a file load without a failure, and the loaded text survives a
// save and a second load character for character.
#include "Exception.h"
#include "TStringList.h"

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Prints to stderr and aborts, which libFuzzer records as a crash and keeps the input for.
[[noreturn]] void fail(const char* what, const UnicodeString& detail) {
    std::fprintf(stderr, "LoadFromFile: %s: %s\n", what, detail.toUtf8().c_str());
    std::abort();
}

// Shows each UTF-16 unit in hex followed by a space, so a change that printed text hides, such as
// an added or dropped mark, becomes visible; "a" becomes "61 ".
UnicodeString unitsOf(const UnicodeString& text) {
    QString units;
    for (const QChar c : text.qstring())
        units += QString::number(c.unicode(), 16) + u' ';
    return UnicodeString(units);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Static, so one temporary folder and the two names serve every input of the run.
    static QTemporaryDir folder;
    static const UnicodeString input(QDir(folder.path()).filePath("input.txt"));
    static const UnicodeString copy(QDir(folder.path()).filePath("copy.txt"));

    // The input goes to disk byte for byte in binary mode, because LoadFromFile reads from a named
    // file.
    std::FILE* file = std::fopen(input.toUtf8().c_str(), "wb");
    if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
        fail("cannot write the input file", input);

    TStringList loaded;
    TStringList again;
    try {
        loaded.LoadFromFile(input);
        loaded.SaveToFile(copy);
        again.LoadFromFile(copy);
    } catch (const Exception& failure) {
        fail("a readable file was refused", failure.Message);
    }
    const UnicodeString text = loaded.Text();
    if (!(again.Text() == text))
        fail("saved and loaded again, the text changed; UTF-16 units before and after",
             unitsOf(text) + UnicodeString("| ") + unitsOf(again.Text()));
    return 0;
}
