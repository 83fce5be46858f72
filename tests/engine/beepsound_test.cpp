/*
 * Checks beepsound against the tones it sounds: each name from c- to b-, with flats and sharps,
 * and C- for the C above, gives one tone of its pitch for the given length. Any other text, such
 * as other letters, case, spellings like cb or e#, or lookalike dashes and signs, gives one
 * zero-hertz tone of that length.
 */
#include "Recorders.h"
#include "brisvale00.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {
class Beepsound : public testing::Test {
protected:
    ToneRecorder sounded;
    std::vector<Tone>& tones = sounded.tones;
};
} // namespace

TEST_F(Beepsound, EveryNoteNameSoundsItsPitch) {
    const std::pair<const char*, unsigned> notes[] = {
        {"c-", 523}, {"c#", 554}, {"db", 554}, {"d-", 587}, {"d#", 622}, {"eb", 622},
        {"e-", 659}, {"f-", 698}, {"f#", 740}, {"gb", 740}, {"g-", 784}, {"g#", 831},
        {"ab", 831}, {"a-", 880}, {"a#", 932}, {"bb", 932}, {"b-", 988}, {"C-", 1047},
    };
    for (auto [name, hertz] : notes) {
        // Clearing first leaves only this call's tones to compare.
        tones.clear();
        beepsound(name, 500);
        EXPECT_EQ(tones, (std::vector<Tone>{{hertz, 500}})) << name;
    }
    tones.clear();
    // A second length shows that the duration comes from t and not from the note.
    beepsound("a-", 1000);
    EXPECT_EQ(tones.at(0).milliseconds, 1000u);
}

TEST_F(Beepsound, AnythingElseIsARestOfTheSameLength) {
    const char* const others[] = {
        "A-",
        "c",
        "c-x",
        "",
        "cb",
        "fb",
        "e#",
        "b#",
        "C#",
        "Cb",
        "D-",
        "c\xe2\x80\x93",
        "c\xe2\x88\x92",
        "c\xe2\x99\xaf",
        "-c",
        " c-",
    };
    for (const char* text : others) {
        tones.clear();
        beepsound(UnicodeString(QString::fromUtf8(text)), 667);
        EXPECT_EQ(tones, (std::vector<Tone>{{0, 667}})) << text;
    }
}
