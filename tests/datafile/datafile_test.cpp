// Hostile data files, taken the way "open" takes them: loaded by the string
// list, then read by the data file reader.
#include "Exception.h"
#include "TStringList.h"
#include "datafile.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

namespace {

const std::string bars = "c-e-g-bba-c-e-g-f-a-c-ebg-b-d-f-";
const std::string chords = ",10,29,20,24";
const std::string pageLine = bars + bars + bars + bars + chords + chords + chords + chords;

DataPage samplePage() {
    DataPage page;
    const char* const lines[] = {"c-e-g-bb", "a-c-e-g-", "f-a-c-eb", "g-b-d-f-"};
    const int indexes[] = {0, 19, 10, 14};
    for (int N = 0; N < barCount; N++) {
        page.lines[N] = lines[N % 4];
        page.chords[N] = indexes[N % 4];
    }
    return page;
}

DataPage samplePageWithBar1(const QString& line) {
    DataPage page = samplePage();
    page.lines[0] = UnicodeString(line);
    return page;
}

std::string utf16(const std::string& ascii, bool bigEndian) {
    std::string bytes;
    for (char c : ascii)
        bytes += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    return bytes;
}

std::string everyByte(int times) {
    std::string bytes;
    for (int i = 0; i < 256 * times; i++)
        bytes += char(i % 256);
    return bytes;
}

struct FileCase {
    const char* name;
    std::function<std::string()> bytes;
    std::optional<DataPage> page; // nothing: the reader must refuse the file
    friend void PrintTo(const FileCase& c, std::ostream* out) { *out << c.name; }
};

const FileCase fileCases[] = {
    {"OnlyALineBreak", [] { return std::string("\r\n"); }, {}},
    // The last chord field then takes the first character of the line break.
    {"Chars175", [] { return pageLine.substr(0, 175) + "\r\n"; }, {}},
    {"Chars176", [] { return pageLine + "\r\n"; }, samplePage()},
    {"Chars177", [] { return pageLine + "4\r\n"; }, samplePage()},
    // As large as a file may be: line breaks to the last byte.
    {"LargestFileAfterThePage",
     [] { return pageLine + "\r\n" + std::string(TStringList::MaxFileBytes - 178, '\n'); },
     samplePage()},
    {"BinaryBytes", [] { return everyByte(4); }, {}},
    {"BinaryBytesAfterThePage", [] { return pageLine + "\r\n" + everyByte(4); }, samplePage()},
    {"Utf16LittleEndianWithMark", [] { return "\xFF\xFE" + utf16(pageLine + "\r\n", false); },
     samplePage()},
    {"Utf16BigEndianWithMark", [] { return "\xFE\xFF" + utf16(pageLine + "\r\n", true); },
     samplePage()},
    // Without a mark the zero bytes stay characters and every field moves.
    {"Utf16LittleEndianWithoutMark", [] { return utf16(pageLine + "\r\n", false); }, {}},
    {"Utf16BigEndianWithoutMark", [] { return utf16(pageLine + "\r\n", true); }, {}},
    // A Windows editor's e acute: the file is read in that code page instead.
    {"InvalidUtf8", [] { return "c-e-g-b\xE9" + pageLine.substr(8) + "\r\n"; },
     samplePageWithBar1(QString("c-e-g-b") + QChar(0xE9))},
};

class HostileFile : public testing::TestWithParam<FileCase> {
protected:
    QTemporaryDir folder;
};

TEST_P(HostileFile, OpensAsThePageOrIsRefusedWithAPlainMessage) {
    const FileCase& c = GetParam();
    ASSERT_TRUE(folder.isValid());
    const std::string fileName = QDir(folder.path()).filePath("data.txt").toStdString();
    std::ofstream(fileName, std::ios::binary) << c.bytes();

    TStringList loaded;
    loaded.LoadFromFile(UnicodeString(QString::fromStdString(fileName)));
    try {
        const DataPage page = readpage(loaded.Text());
        ASSERT_TRUE(c.page) << "opened a file that should be refused";
        EXPECT_EQ(page.lines, c.page->lines);
        EXPECT_EQ(page.chords, c.page->chords);
    } catch (const Exception& refusal) {
        EXPECT_FALSE(c.page) << "refused: " << refusal.Message;
        // A message box shows it: no line breaks or other control characters.
        const QString& message = refusal.Message.qstring();
        EXPECT_FALSE(message.isEmpty());
        for (QChar character : message)
            EXPECT_GE(character.unicode(), 0x20) << "in " << refusal.Message;
    }
}

INSTANTIATE_TEST_SUITE_P(DataFile, HostileFile, testing::ValuesIn(fileCases),
                         [](const auto& info) { return std::string(info.param.name); });

// "save"'s verdict, from the text "open" reads back from the file's bytes.
TEST(SaveVerdict, NamesTheFirstBarThatDoesNotComeBack) {
    const struct {
        const char* what;
        DataPage page;
        QString message;
    } cases[] = {
        {"the sample page", samplePage(), ""},
        // The file's own mark goes in front of it, and it comes back.
        {"bar 1 starting with U+FEFF", samplePageWithBar1(u"\ufeffc-e-g-b"_qs), ""},
        {"a line break in bar 1", samplePageWithBar1("c-e\ng-bb"),
         "bar 1's line holds a line break."},
        {"a lone CR in bar 1", samplePageWithBar1("c-e-g-b\r"), "bar 1's line holds a line break."},
        // UTF-8 cannot hold it: eight characters, but not the same ones.
        {"an unpaired surrogate in bar 1", samplePageWithBar1(u"c-e-g-b"_qs + QChar(0xD800)),
         "bar 1's line would open as \"c-e-g-b?\"."},
    };
    for (const auto& c : cases) {
        TStringList file;
        file.SetText(writepage(c.page));
        EXPECT_EQ(unreadablebar(c.page, file.ReadBack()).toUtf8(), c.message.toStdString())
            << c.what;
    }
}

struct NameCase {
    const char* name;
    int componentLength;
    int totalLength;
    friend void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }
};

// Names the system refuses outright; the message must still name the file.
class OverlongName : public testing::TestWithParam<NameCase> {
protected:
    QTemporaryDir folder;

    UnicodeString nameOf(const NameCase& c) const {
        QString name = folder.path();
        do
            name += u'/' + QString(c.componentLength, u'n');
        while (name.size() < c.totalLength);
        return UnicodeString(name);
    }
};

// "Cannot <what> file "<name>": <reason>." with some reason.
void expectNamesTheFile(const UnicodeString& message, const char* what,
                        const UnicodeString& fileName) {
    const QString start = QString("Cannot %1 file \"%2\": ").arg(what, fileName.qstring());
    EXPECT_TRUE(message.qstring().startsWith(start)) << message;
    EXPECT_GT(message.Length(), start.size() + 1) << message;
    EXPECT_TRUE(message.qstring().endsWith(u'.')) << message;
}

TEST_P(OverlongName, FailsOpenAndSaveNamingTheFile) {
    ASSERT_TRUE(folder.isValid());
    const UnicodeString fileName = nameOf(GetParam());
    TStringList list;
    list.Add("kept");
    try {
        list.LoadFromFile(fileName);
        ADD_FAILURE() << "loaded";
    } catch (const EFOpenError& error) {
        expectNamesTheFile(error.Message, "open", fileName);
    }
    EXPECT_EQ(list.Text(), UnicodeString("kept\r\n"));
    try {
        list.SaveToFile(fileName);
        ADD_FAILURE() << "saved";
    } catch (const EFCreateError& error) {
        // Refused either on creating the file or on putting it in place.
        const bool created = error.Message.qstring().startsWith("Cannot create");
        expectNamesTheFile(error.Message, created ? "create" : "write", fileName);
    }
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

const NameCase nameCases[] = {
    {"ComponentOver255Bytes", NAME_MAX + 1, 0},
    {"LongerThanPathMax", 200, PATH_MAX + 1},
};

INSTANTIATE_TEST_SUITE_P(DataFile, OverlongName, testing::ValuesIn(nameCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
