#include "brisvale00.h"

#include "Beep.h"
#include "SysUtils.h"

// Chord tones: root, third, fifth and minor seventh of each chord of the
// chord list, black keys written as flats (cdf) or as sharps (cds). Rows 24 to
// 29 belong to no chord and stay empty. cdf is declared first, so it is built
// first and destroyed last.
UnicodeString cdf[30][4];
UnicodeString cds[30][4];
int bs; // 1: flats, 2: sharps

namespace {
const char* const flatTones[24][4] = {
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
const char* const sharpTones[24][4] = {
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

void fill(UnicodeString (&table)[30][4], const char* const (&tones)[24][4]) {
    for (int r = 0; r < 24; r++)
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
    {"c-", nullptr, 523}, {"c#", "db", 554}, {"d-", nullptr, 587}, {"d#", "eb", 622},
    {"e-", nullptr, 659}, {"f-", nullptr, 698}, {"f#", "gb", 740},  {"g-", nullptr, 784},
    {"g#", "ab", 831},    {"a-", nullptr, 880}, {"a#", "bb", 932},  {"b-", nullptr, 988},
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
    if (n < 0 || n > 23)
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
