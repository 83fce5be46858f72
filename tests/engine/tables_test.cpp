/*
 * Checks the chord tables filltables writes: both empty and bs zero before any fill, then rows 0
 * to 23 holding root, third, fifth and minor seventh in flat and sharp spelling, rows 24 to 29
 * still empty, and how often each note turns up.
 */
#include "FreshProcess.h"
#include "brisvale00.h"

#include <gtest/gtest.h>

#include <map>

namespace {
// Each index is the number of semitones above c, so keyOf's result picks the expected spelling
// directly.
const char* const flatKeys[12] = {"c-", "db", "d-", "eb", "e-", "f-",
                                  "gb", "g-", "ab", "a-", "bb", "b-"};
const char* const sharpKeys[12] = {"c-", "c#", "d-", "d#", "e-", "f-",
                                   "f#", "g-", "g#", "a-", "a#", "b-"};

// Row r: root r div 2; major (0 4 7 10) for even rows, minor (0 3 7 10) for odd.
int keyOf(int row, int column) {
    const int major[4] = {0, 4, 7, 10};
    const int minor[4] = {0, 3, 7, 10};
    // Row 9 has root 9 / 2 = 4, e-, and is odd, so minor; column 1 gives (4 + 3) % 12 = 7, g-. Row
    // 23, column 3 gives (11 + 10) % 12 = 9, a-, wrapping past b-.
    return (row / 2 + (row % 2 ? minor : major)[column]) % 12;
}
} // namespace

TEST(ChordTones, EmptyBeforeTheFillAndModeZero) {
    ExpectInFreshProcess([] {
        EXPECT_EQ(bs, 0);
        for (int r = 0; r < 30; r++)
            for (int k = 0; k < 4; k++) {
                EXPECT_TRUE(cdf[r][k].IsEmpty());
                EXPECT_TRUE(cds[r][k].IsEmpty());
            }
    });
}

TEST(ChordTones, EveryChordHoldsRootThirdFifthAndMinorSeventh) {
    // bs is set before the fill so that the last check shows filltables leaves it as it was.
    bs = 2;
    filltables();
    for (int r = 0; r < 24; r++)
        for (int k = 0; k < 4; k++) {
            SCOPED_TRACE(testing::Message() << "row " << r << " column " << k);
            EXPECT_EQ(cdf[r][k], UnicodeString(flatKeys[keyOf(r, k)]));
            EXPECT_EQ(cds[r][k], UnicodeString(sharpKeys[keyOf(r, k)]));
        }
    for (int r = 24; r < 30; r++)
        for (int k = 0; k < 4; k++) {
            EXPECT_TRUE(cdf[r][k].IsEmpty());
            EXPECT_TRUE(cds[r][k].IsEmpty());
        }
    EXPECT_EQ(bs, 2) << "filling leaves the accidental mode alone";
}

TEST(ChordTones, SpellingExamplesAndCounts) {
    filltables();
    EXPECT_EQ(cdf[8][1], UnicodeString("ab")); // E: the third is a flat in cdf
    EXPECT_EQ(cds[8][1], UnicodeString("g#"));
    EXPECT_EQ(cdf[4][3], UnicodeString("c-")); // D7 ends on c
    EXPECT_EQ(cdf[0][3], UnicodeString("bb")); // C7: minor seventh
    EXPECT_EQ(cds[0][3], UnicodeString("a#"));
    EXPECT_EQ(cdf[2][3], UnicodeString("b-"));
    EXPECT_EQ(cdf[12][3], UnicodeString("e-"));

    std::map<std::string, int> flats, sharps;
    for (int r = 0; r < 24; r++)
        for (int k = 0; k < 4; k++) {
            flats[cdf[r][k].toUtf8()]++;
            sharps[cds[r][k].toUtf8()]++;
        }
    // 24 chords of 4 tones give 96 notes, and each of the 12 keys appears 8 times; "C-", which
    // beepsound sounds, never enters either table.
    for (auto* counts : {&flats, &sharps}) {
        EXPECT_EQ(counts->size(), 12u);
        for (const auto& [name, count] : *counts)
            EXPECT_EQ(count, 8) << name;
        EXPECT_EQ(counts->count("C-"), 0u);
    }
    for (int r : {5, 9, 14, 19}) // Dm, Em, G, Am: white keys only
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(cdf[r][k], cds[r][k]) << "row " << r;
}
