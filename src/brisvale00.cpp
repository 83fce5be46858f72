#include "brisvale00.h"

#include "Beep.h"
#include "Dialogs.h"
#include "Exception.h"
#include "SysUtils.h"
#include "TStringList.h"

#include <memory>
#include <span>

// Chord tones: root, third, fifth and minor seventh of each chord of the
// chord list, black keys written as flats (cdf) or as sharps (cds). Rows 24 to
// 29 belong to no chord and stay empty. cdf is declared first, so it is built
// first and destroyed last.
UnicodeString cdf[30][4];
UnicodeString cds[30][4];
int bs; // 1: flats, 2: sharps

namespace {
const char* const flatTones[chordCount][4] = {
    {"c-", "e-", "g-", "bb"}, // C
    {"c-", "eb", "g-", "bb"}, // Cm
    {"db", "f-", "ab", "b-"}, // Db C#
    {"db", "e-", "ab", "b-"}, // Dbm C#m
    {"d-", "gb", "a-", "c-"}, // D
    {"d-", "f-", "a-", "c-"}, // Dm
    {"eb", "g-", "bb", "db"}, // Eb D#
    {"eb", "gb", "bb", "db"}, // Ebm D#m
    {"e-", "ab", "b-", "d-"}, // E
    {"e-", "g-", "b-", "d-"}, // Em
    {"f-", "a-", "c-", "eb"}, // F
    {"f-", "ab", "c-", "eb"}, // Fm
    {"gb", "bb", "db", "e-"}, // Gb F#
    {"gb", "a-", "db", "e-"}, // Gbm F#m
    {"g-", "b-", "d-", "f-"}, // G
    {"g-", "bb", "d-", "f-"}, // Gm
    {"ab", "c-", "eb", "gb"}, // Ab G#
    {"ab", "b-", "eb", "gb"}, // Abm G#m
    {"a-", "db", "e-", "g-"}, // A
    {"a-", "c-", "e-", "g-"}, // Am
    {"bb", "d-", "f-", "ab"}, // Bb A#
    {"bb", "db", "f-", "ab"}, // Bbm A#m
    {"b-", "eb", "gb", "a-"}, // B
    {"b-", "d-", "gb", "a-"}, // Bm
};
const char* const sharpTones[chordCount][4] = {
    {"c-", "e-", "g-", "a#"}, // C
    {"c-", "d#", "g-", "a#"}, // Cm
    {"c#", "f-", "g#", "b-"}, // Db C#
    {"c#", "e-", "g#", "b-"}, // Dbm C#m
    {"d-", "f#", "a-", "c-"}, // D
    {"d-", "f-", "a-", "c-"}, // Dm
    {"d#", "g-", "a#", "c#"}, // Eb D#
    {"d#", "f#", "a#", "c#"}, // Ebm D#m
    {"e-", "g#", "b-", "d-"}, // E
    {"e-", "g-", "b-", "d-"}, // Em
    {"f-", "a-", "c-", "d#"}, // F
    {"f-", "g#", "c-", "d#"}, // Fm
    {"f#", "a#", "c#", "e-"}, // Gb F#
    {"f#", "a-", "c#", "e-"}, // Gbm F#m
    {"g-", "b-", "d-", "f-"}, // G
    {"g-", "a#", "d-", "f-"}, // Gm
    {"g#", "c-", "d#", "f#"}, // Ab G#
    {"g#", "b-", "d#", "f#"}, // Abm G#m
    {"a-", "c#", "e-", "g-"}, // A
    {"a-", "c-", "e-", "g-"}, // Am
    {"a#", "d-", "f-", "g#"}, // Bb A#
    {"a#", "c#", "f-", "g#"}, // Bbm A#m
    {"b-", "d#", "f#", "a-"}, // B
    {"b-", "d-", "f#", "a-"}, // Bm
};

void fill(UnicodeString (&table)[30][4], const char* const (&tones)[chordCount][4]) {
    for (int r = 0; r < chordCount; r++)
        for (int k = 0; k < 4; k++)
            table[r][k] = tones[r][k];
}

struct NoteFrequency {
    const char* name;
    const char* otherName; // the flat of a black key, or nullptr
    unsigned hertz;
};

// C5 to C6 in equal temperament, A5 = 880 Hz, rounded to whole hertz.
const NoteFrequency noteFrequencies[] = {
    {"c-", nullptr, 523},  {"c#", "db", 554},    {"d-", nullptr, 587}, {"d#", "eb", 622},
    {"e-", nullptr, 659},  {"f-", nullptr, 698}, {"f#", "gb", 740},    {"g-", nullptr, 784},
    {"g#", "ab", 831},     {"a-", nullptr, 880}, {"a#", "bb", 932},    {"b-", nullptr, 988},
    {"C-", nullptr, 1047},
};
} // namespace

void filltables() {
    fill(cdf, flatTones);
    fill(cds, sharpTones);
}

UnicodeString rndline(int n) {
    UnicodeString cd;
    const UnicodeString(*table)[4];
    if (bs == 1)
        table = cdf;
    else if (bs == 2)
        table = cds;
    else
        return cd;
    if (n < 0 || n >= chordCount)
        return cd;
    for (int j = 0; j < 4; j++) {
        int k = random(4);
        cd += table[n][k];
    }
    return cd;
}

void beepsound(UnicodeString s2, int t) {
    unsigned p = 0; // not a note name: a rest keeps the bar's rhythm
    for (const NoteFrequency& row : noteFrequencies) {
        if (s2 == UnicodeString(row.name) ||
            (row.otherName && s2 == UnicodeString(row.otherName))) {
            p = row.hertz;
            break;
        }
    }
    Beep(p, unsigned(t));
}

// --- Main form ---

TForm2* Form2;
int loop_;

namespace {
const char* const tempoList[] = {"60", "80", "100", "120"};
const char* const loopList[] = {"1", "2", "3", "5", "10"};
const char* const accidentalList[] = {"b", "#"};
const char* const chordList[chordCount] = {
    "C",     "Cm",      "Db C#", "Dbm C#m", "D",     "Dm",      "Eb D#", "Ebm D#m",
    "E",     "Em",      "F",     "Fm",      "Gb F#", "Gbm F#m", "G",     "Gm",
    "Ab G#", "Abm G#m", "A",     "Am",      "Bb A#", "Bbm A#m", "B",     "Bm",
};

// Fills each selector with the items and selects the first; the list is
// freed on the way out, also when a step throws.
void fillSelectors(std::span<const char* const> items, std::span<TComboBox* const> selectors) {
    auto list = std::make_unique<TStringList>();
    for (const char* item : items)
        list->Add(item);
    for (TComboBox* selector : selectors) {
        selector->Items()->Assign(list.get());
        selector->SetItemIndex(0);
    }
}

// Note length in ms at 60, 80, 100 and 120 beats a minute; 1000 when no
// tempo is chosen.
int noteLength(int tempoIndex) {
    const int lengths[] = {1000, 833, 667, 500};
    return tempoIndex >= 0 && tempoIndex < 4 ? lengths[tempoIndex] : 1000;
}

int loopCount(int loopIndex) {
    const int counts[] = {1, 2, 3, 5, 10};
    return loopIndex >= 0 && loopIndex < 5 ? counts[loopIndex] : 1;
}
} // namespace

TForm2::TForm2(TComponent* Owner) : TForm(Owner) {
    BuildFromResource([this] { setupUi(this); });
    t = 60;
    loop = 1;
    bs = 1;
    fillSelectors(chordList, ChordSelectors());
    fillSelectors(tempoList, std::array{ComboBox21});
    fillSelectors(loopList, std::array{ComboBox20});
    fillSelectors(accidentalList, std::array{ComboBox22});
    filltables();
}

std::array<TCheckBox*, barCount> TForm2::CheckBoxes() const {
    return {CheckBox1,  CheckBox2,  CheckBox3,  CheckBox4,  CheckBox5,  CheckBox6,
            CheckBox7,  CheckBox8,  CheckBox9,  CheckBox10, CheckBox11, CheckBox12,
            CheckBox13, CheckBox14, CheckBox15, CheckBox16};
}

std::array<TComboBox*, barCount> TForm2::ChordSelectors() const {
    return {ComboBox1,  ComboBox2,  ComboBox3,  ComboBox4,  ComboBox5,  ComboBox6,
            ComboBox7,  ComboBox8,  ComboBox9,  ComboBox10, ComboBox11, ComboBox12,
            ComboBox13, ComboBox14, ComboBox15, ComboBox16};
}

std::array<TEdit*, barCount> TForm2::LineBoxes() const {
    return {Edit1, Edit2,  Edit3,  Edit4,  Edit5,  Edit6,  Edit7,  Edit8,
            Edit9, Edit10, Edit11, Edit12, Edit13, Edit14, Edit15, Edit16};
}

void TForm2::Button1Click(TObject*) {
    const auto checkBoxes = CheckBoxes();
    const auto selectors = ChordSelectors();
    const auto lineBoxes = LineBoxes();
    // Bars in order, so each ticked bar takes the next four draws.
    for (int N = 0; N < barCount; N++) {
        if (checkBoxes[N]->State() != cbChecked)
            continue;
        lineBoxes[N]->SetText(rndline(selectors[N]->ItemIndex()));
    }
}

void TForm2::ComboBox22Select(TObject*) {
    int ind = ComboBox22->ItemIndex();
    bs = ind == 1 ? 2 : 1;
}

void TForm2::Button2Click(TObject*) {
    int p = 1;
    loop_ = loop;
    UnicodeString s1;
    for (TEdit* line : LineBoxes())
        s1 += line->Text();
    t = noteLength(ComboBox21->ItemIndex());
    for (int q = 0; q < 4; q++)
        Beep(349, unsigned(t));
    // Pieces run across bar borders; a last odd character is not sounded.
    while (loop > 0) {
        while (p < s1.Length()) {
            beepsound(s1.SubString(p, 2), t);
            p += 2;
        }
        loop--;
        p = 1;
    }
    loop = loop_;
}

void TForm2::ComboBox20Select(TObject*) {
    int ind = ComboBox20->ItemIndex();
    loop = loopCount(ind);
}

void TForm2::Button5Click(TObject*) {
    loop = 0;
}

// --- Data file ---

void TForm2::Button3Click(TObject*) {
    UnicodeString FName = Edit20->Text();
    const auto selectors = ChordSelectors();
    const auto lineBoxes = LineBoxes();
    DataPage page;
    for (int N = 0; N < barCount; N++) {
        page.lines[N] = lineBoxes[N]->Text();
        page.chords[N] = selectors[N]->ItemIndex();
    }
    UnicodeString buf = writepage(page);
    auto SaveText = std::make_unique<TStringList>();
    SaveText->SetText(buf);

    // The file is written as it stands; when its bytes would not open as this
    // page, the first bar to blame is named instead of claiming success.
    UnicodeString problem = unreadablebar(page, SaveText->ReadBack());
    UnicodeString verdict =
        problem.IsEmpty()
            ? UnicodeString("Save OK!")
            : UnicodeString("Saved, but this file will not open as saved: ") + problem;

    try {
        SaveText->SaveToFile(FName);
        ShowMessage(verdict);
    } catch (Exception& exc) {
        ShowMessage(exc.Message);
    }
}

void TForm2::Button4Click(TObject*) {
    UnicodeString FName = Edit20->Text();
    auto LoadText = std::make_unique<TStringList>();
    try {
        LoadText->LoadFromFile(FName);
        // The whole file is checked before anything in the window changes.
        DataPage page;
        try {
            page = readpage(LoadText->Text());
        } catch (Exception& exc) {
            throw Exception(UnicodeString("Cannot open file \"") + FName + UnicodeString("\": ") +
                            exc.Message);
        }
        const auto selectors = ChordSelectors();
        const auto lineBoxes = LineBoxes();
        for (int N = 0; N < barCount; N++)
            lineBoxes[N]->SetText(page.lines[N]);
        for (int N = 0; N < barCount; N++)
            selectors[N]->SetItemIndex(page.chords[N]);
        ShowMessage("Load OK!");
    } catch (Exception& exc) {
        ShowMessage(exc.Message);
    }
}
