// "save" and "open": the file on disk, the messages, and the window after.
#include "FormFixture.h"

#include "Exception.h"
#include "SysUtils.h"
#include "TStringList.h"
#include "datafile.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTest>

#include <sys/stat.h>

#include <climits>
#include <functional>

namespace {

// The example's four bar lines, eight characters each, used in turn for bars 1 to 16.
const char* const exampleLines[4] = {"c-e-g-bb", "a-c-e-g-", "f-a-c-eb", "b-d-f#a-"};
const int exampleChords[4] = {0, 19, 10, 23}; // C, Am, F, Bm (the last chord: field 33)

// The example page's line: its four bars four times, then their chords.
const QByteArray exampleLine = QByteArray("c-e-g-bba-c-e-g-f-a-c-ebb-d-f#a-").repeated(4) +
                               QByteArray(",10,29,20,33").repeated(4);

// The bars the window must hold after opening the example file; each chordTexts entry is
// chordNames at the same index as the chord.
Bars exampleBars() {
    Bars bars;
    for (int i = 0; i < barCount; i++) {
        bars.lines.push_back(exampleLines[i % 4]);
        bars.chords.push_back(exampleChords[i % 4]);
        bars.chordTexts.push_back(chordNames[size_t(exampleChords[i % 4])]);
    }
    return bars;
}

// The file "save" writes for these bars: a line break in a bar line is
// written as one, CR LF like the line's end.
QByteArray fileOf(const Bars& bars) {
    QByteArray line;
    for (const auto& text : bars.lines)
        line += QByteArray::fromStdString(text);
    for (int chord : bars.chords)
        line += "," + QByteArray::number(chord + chordOffset);
    // Breaks are made LF first and then each LF becomes CR LF, so "\r", "\n" and "\r\n" inside a
    // bar line all end up as one CR LF; "c-e\ng-bb" is written as "c-e\r\ng-bb".
    return line.replace("\r\n", "\n").replace('\r', '\n').replace("\n", "\r\n") + "\r\n";
}

void writeFile(const QString& name, const QByteArray& bytes) {
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A fatal assertion here returns only from this helper; the calling test still carries the
    // failure.
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray readFile(const QString& name) {
    QFile file(name);
    // A file that cannot be read gives "(no file)", which no expected content equals.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no file)");
}

// The message of the failure the platform raises for a step.
std::string failureOf(const std::function<void()>& step) {
    try {
        step();
    } catch (Exception& e) {
        // Only the platform's Exception is turned into a message; any other exception type passes
        // on to the test.
        return e.Message.toUtf8();
    }
    return "(no failure)";
}

// "open"'s message for a chord field that is no integer: the file, the bar
// and the conversion's own words.
std::string refusal(int bar, const char* field) {
    // The expected text ends with StrToInt's own failure for the same field, so the test does not
    // depend on the conversion's wording.
    return "Cannot open file \"data.txt\": bar " + std::to_string(bar) +
           "'s chord field: " + failureOf([&] { StrToInt(field); });
}

// The message TStringList itself raises for the same name, which the window must show unchanged.
std::string loadFailure(const QString& name) {
    return failureOf([&] { TStringList().LoadFromFile(UnicodeString(name)); });
}

std::string saveFailure(const QString& name) {
    return failureOf([&] { TStringList().SaveToFile(UnicodeString(name)); });
}

// As a paste from the clipboard does, which keeps a line break that typing
// cannot enter.
void pasteInto(TEdit* box, const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    // Ctrl+A selects the old text so that the paste replaces it.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box->text(), text);
}

// What a save and an open show when nothing is wrong.
const Shown saved{DialogKind::Message, "Save OK!"};
const Shown loaded{DialogKind::Message, "Load OK!"};

} // namespace

class DataFileTest : public FormTest {
protected:
    void enterExample() {
        for (int bar = 1; bar <= 16; bar++) {
            // Bar n gets line and chord (n - 1) % 4 of the example, matching exampleBars.
            typeInto(lineBox(bar), exampleLines[(bar - 1) % 4]);
            pick(chordSelector(bar), exampleChords[(bar - 1) % 4]);
        }
    }

    // Lines and choices that no file of these tests holds.
    void enterOtherBars() {
        // A window still holding these after an open shows that nothing was loaded.
        typeInto(lineBox(1), "keep me");
        typeInto(lineBox(16), "a-a-a-a-");
        pick(chordSelector(2), 19);
        typeInto(chordSelector(3), "typed");
    }
};

TEST_F(DataFileTest, TheExamplePageRoundTrips) {
    enterExample();
    click(form->Button3);
    EXPECT_EQ(shown, std::vector<Shown>{saved});
    EXPECT_EQ(readFile("data.txt"), exampleLine + "\r\n");
    // Four times 32 line characters is 128, plus four times the 12 characters of ",10,29,20,33",
    // gives 176.
    ASSERT_EQ(exampleLine.size(), 176);

    // Every bar is blanked and given another chord first, so the open alone must bring back all
    // sixteen bars.
    for (int bar = 1; bar <= 16; bar++) {
        typeInto(lineBox(bar), "");
        pick(chordSelector(bar), 22);
    }
    shown.clear();
    click(form->Button4);
    EXPECT_EQ(shown, std::vector<Shown>{loaded});
    EXPECT_EQ(bars(), exampleBars());
}

TEST_F(DataFileTest, OpensFilesWrittenOtherwise) {
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"LF ending", exampleLine + "\n"},
        {"UTF-8 byte order mark", "\xEF\xBB\xBF" + exampleLine + "\r\n"},
        {"no line break", exampleLine},
        {"further lines", exampleLine + "\r\nc-c-c-c-,10\r\nmore\r\n"},
        {"a longer first line", exampleLine + ",10,10\r\n"},
    };
    // Each case starts from a fresh window holding other bars, so a pass can only come from what
    // the file holds.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rebuildForm();
        enterOtherBars();
        writeFile("data.txt", c.bytes);
        shown.clear();
        click(form->Button4);
        EXPECT_EQ(shown, std::vector<Shown>{loaded});
        EXPECT_EQ(bars(), exampleBars());
    }
}

TEST_F(DataFileTest, TheStartWindowSavesFortyEightCharactersThatDoNotOpen) {
    click(form->Button3);
    // Sixteen empty lines and sixteen ",10" fields: 3 × 16 = 48 characters before CR LF.
    EXPECT_EQ(readFile("data.txt"), QByteArray(",10").repeated(16) + "\r\n");
    EXPECT_EQ(shown, (std::vector<Shown>{{DialogKind::Message,
                                          "Saved, but this file will not open as saved: bar 1's "
                                          "line has 0 characters, 8 are needed."}}));

    enterOtherBars();
    const Bars before = bars();
    shown.clear();
    click(form->Button4);
    // Bar 1's chord digits belong at characters 129 and 130, as withChordField places them, and a
    // 48-character line has nothing there, so open reports StrToInt's failure for an empty field.
    EXPECT_EQ(shown, (std::vector<Shown>{{DialogKind::Message, refusal(1, "")}}));
    EXPECT_EQ(bars(), before);
}

TEST_F(DataFileTest, ARefusedFileLeavesTheWindowAsItWas) {
    auto withChordField = [](int bar, const char* field) {
        // Bar b's two chord digits sit at 126 + 3b: the 128 line characters are followed by a
        // comma and two digits for each bar, so bar 1's are at 129 and 130 and bar 16's are the
        // last two, 174 and 175.
        return QByteArray(exampleLine).replace(126 + 3 * bar, 2, field) + "\r\n";
    };
    // In "bar 3 saved without a chord" the one-digit field 9 shifts everything after it, so the
    // two characters at bar 3's place are "9,".
    const struct {
        const char* what;
        QByteArray bytes;
        std::string message;
    } cases[] = {
        {"bar 3 chord 99", withChordField(3, "99"),
         "Cannot open file \"data.txt\": bar 3's chord field \"99\" is not a chord (10 to 33)."},
        {"bar 1 chord 00", withChordField(1, "00"),
         "Cannot open file \"data.txt\": bar 1's chord field \"00\" is not a chord (10 to 33)."},
        {"bar 16 chord 34", withChordField(16, "34"),
         "Cannot open file \"data.txt\": bar 16's chord field \"34\" is not a chord (10 to "
         "33)."},
        {"bar 16 chord 09", withChordField(16, "09"),
         "Cannot open file \"data.txt\": bar 16's chord field \"09\" is not a chord (10 to "
         "33)."},
        {"bar 5 chord no integer", withChordField(5, "x1"), refusal(5, "x1")},
        {"bar 3 saved without a chord",
         QByteArray("c-e-g-bba-c-e-g-f-a-c-ebg-b-d-f-").repeated(4) + ",10,29,9,24" +
             QByteArray(",10,29,20,24").repeated(3) + "\r\n",
         refusal(3, "9,")},
        {"an empty file", "", refusal(1, "")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rebuildForm();
        enterOtherBars();
        const Bars before = bars();
        writeFile("data.txt", c.bytes);
        shown.clear();
        click(form->Button4);
        EXPECT_EQ(shown, (std::vector<Shown>{{DialogKind::Message, c.message}}));
        // A refusal must leave every bar as it was before the click.
        EXPECT_EQ(bars(), before);
    }
}

TEST_F(DataFileTest, FileFailuresShowTheirMessageAndChangeNothing) {
    ASSERT_TRUE(QDir(folder.path()).mkdir("folder"));
    // After each case the folder must still list exactly this FIFO and the folder, so no failing
    // save created or removed an entry.
    ASSERT_EQ(mkfifo("fifo", 0666), 0); // with no writer
    // One character over the longest file name the system allows.
    const QString longName(NAME_MAX + 1, u'n');
    const struct {
        const char* what;
        QString name;
        // A pointer to member, so each case picks Button3 (save) or Button4 (open) of whichever
        // form is current.
        TButton* TForm2::*button;
        std::string message;
    } cases[] = {
        {"open a missing file", "missing.txt", &TForm2::Button4, loadFailure("missing.txt")},
        {"open without a name", "", &TForm2::Button4, loadFailure("")},
        {"open a folder", "folder", &TForm2::Button4, loadFailure("folder")},
        {"save without a name", "", &TForm2::Button3, saveFailure("")},
        {"save into a missing folder", "missing/data.txt", &TForm2::Button3,
         saveFailure("missing/data.txt")},
        {"save as a folder", "folder", &TForm2::Button3, saveFailure("folder")},
        {"open a FIFO", "fifo", &TForm2::Button4, loadFailure("fifo")},
        {"save to a FIFO", "fifo", &TForm2::Button3, saveFailure("fifo")},
        {"open a device", "/dev/zero", &TForm2::Button4, loadFailure("/dev/zero")},
        {"open a file name too long", longName, &TForm2::Button4, loadFailure(longName)},
    };
    click(form->Button1); // bars that would save and open cleanly
    const Bars before = bars();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        typeInto(form->Edit20, c.name);
        shown.clear();
        click(form.get()->*c.button);
        EXPECT_EQ(shown, (std::vector<Shown>{{DialogKind::Message, c.message}}));
        EXPECT_EQ(bars(), before);
        EXPECT_EQ(
            QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
            (QStringList{"fifo", "folder"}));
        EXPECT_TRUE(QDir(folder.path() + "/folder").isEmpty());
        struct stat fifo {};
        // The FIFO must still be a FIFO, not replaced by a regular file of that name.
        EXPECT_TRUE(stat("fifo", &fifo) == 0 && S_ISFIFO(fifo.st_mode));
    }
}

// Each case starts from Button1's bars, spoils one thing, saves, then opens what was saved.
TEST_F(DataFileTest, SaveNamesTheFirstBarThatWillNotOpenAgain) {
    const struct {
        const char* what;
        std::function<void()> spoil;
        std::string message;
    } cases[] = {
        {"6 characters", [&] { typeInto(lineBox(3), "c-e-g-"); },
         "Saved, but this file will not open as saved: bar 3's line has 6 characters, 8 are "
         "needed."},
        {"9 characters", [&] { typeInto(lineBox(3), "c-e-g-bb-"); },
         "Saved, but this file will not open as saved: bar 3's line has 9 characters, 8 are "
         "needed."},
        {"no chord", [&] { typeInto(chordSelector(3), "C7"); },
         "Saved, but this file will not open as saved: bar 3 has no chord selected."},
        {"first of two",
         [&] {
             typeInto(lineBox(3), "c-e-g-");
             typeInto(chordSelector(2), "C7");
         },
         "Saved, but this file will not open as saved: bar 2 has no chord selected."},
        // The total length is right, so every chord field is where "open"
        // looks for it: only the text of the two bars would come back changed.
        {"9 then 7 characters",
         [&] {
             typeInto(lineBox(5), "abcdefghi");
             // 9 + 7 = 16 characters, as two 8-character lines have, so the line stays 128
             // characters long.
             typeInto(lineBox(6), "1234567");
         },
         "Saved, but this file will not open as saved: bar 5's line has 9 characters, 8 are "
         "needed."},
        // Eight characters, but the file's one line ends at the break.
        {"a pasted line break", [&] { pasteInto(lineBox(1), "c-e\ng-bb"); },
         "Saved, but this file will not open as saved: bar 1's line holds a line break."},
        {"a pasted carriage return", [&] { pasteInto(lineBox(16), "c-e-g-b\r"); },
         "Saved, but this file will not open as saved: bar 16's line holds a line break."},
        {"a break and a short line before it",
         [&] {
             typeInto(lineBox(4), "c-e");
             // The short bar 4 comes before the break in bar 9, so bar 4 is the one named.
             pasteInto(lineBox(9), "\r\nc-e-g-");
         },
         "Saved, but this file will not open as saved: bar 4's line has 3 characters, 8 are "
         "needed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rebuildForm();
        click(form->Button1);
        c.spoil();
        shown.clear();
        click(form->Button3);
        EXPECT_EQ(shown, (std::vector<Shown>{{DialogKind::Message, c.message}}));
        // The warning comes after writing: the file still holds exactly what the window had.
        EXPECT_EQ(readFile("data.txt"), fileOf(bars()));

        // True to the warning: refused, or opened as something else.
        const Bars saved = bars();
        shown.clear();
        click(form->Button4);
        ASSERT_EQ(shown.size(), 1u);
        // A successful open must give bars other than those saved; a refusal must change nothing,
        // and its message is printed if it does.
        if (shown[0] == loaded)
            EXPECT_NE(bars(), saved);
        else
            EXPECT_EQ(bars(), saved) << shown[0];
    }
}

TEST_F(DataFileTest, SavingAgainReplacesTheWholeFile) {
    // 1000 bytes, longer than any save here, so a leftover tail would show.
    writeFile("data.txt", QByteArray(1000, 'z'));
    click(form->Button1);
    click(form->Button3);
    const QByteArray first = readFile("data.txt");
    EXPECT_EQ(first, fileOf(bars()));
    // 128 line characters, 48 chord characters and CR LF.
    EXPECT_EQ(first.size(), 178);

    // A second Button1 gives different bars, which the second save must write in place of the
    // first file.
    click(form->Button1);
    click(form->Button3);
    EXPECT_EQ(readFile("data.txt"), fileOf(bars()));
    EXPECT_NE(readFile("data.txt"), first);
    EXPECT_EQ(shown, (std::vector<Shown>{saved, saved}));
}
