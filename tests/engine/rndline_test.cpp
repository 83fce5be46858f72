#include "brisvale00.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {
// The lines a fresh process draws for these calls.
std::vector<std::string> probe(const std::string& args) {
    std::string command = std::string(ENGINE_PROBE) + " " + args;
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    std::string out;
    char buffer[256];
    while (pipe && fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    EXPECT_EQ(pipe ? pclose(pipe) : -1, 0);
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Am (row 19) has four different tones, so its lines show the drawn columns.
std::vector<int> columnsOf(const std::string& amLine) {
    const std::string tones[4] = {"a-", "c-", "e-", "g-"};
    std::vector<int> columns;
    for (size_t i = 0; i + 1 < amLine.size(); i += 2)
        for (int k = 0; k < 4; k++)
            if (amLine.substr(i, 2) == tones[k])
                columns.push_back(k);
    return columns;
}
} // namespace

TEST(Rndline, EveryNoteComesFromTheChordsRowInEitherMode) {
    filltables();
    for (int mode : {1, 2}) {
        bs = mode;
        const auto& table = mode == 1 ? cdf : cds;
        for (int n = 0; n < 24; n++) {
            UnicodeString line = rndline(n);
            ASSERT_EQ(line.Length(), 8) << "n " << n;
            for (int i = 1; i <= 7; i += 2) {
                UnicodeString note = line.SubString(i, 2);
                bool inRow = false;
                for (int k = 0; k < 4; k++)
                    inRow = inRow || note == table[n][k];
                EXPECT_TRUE(inRow) << "mode " << mode << " n " << n << " note " << note;
            }
        }
    }
}

TEST(Rndline, CallsOutsideTheChordsOrModesAreEmptyAndTakeNoDraw) {
    auto reference = probe("fill 1 19 19 19");
    ASSERT_EQ(reference.size(), 3u);
    // Each of these calls returns nothing and leaves its draws to the next one.
    for (const char* idle : {"-1", "24", "29", "30", "1000", "-2147483648"}) {
        auto lines = probe(std::string("fill 1 19 ") + idle + " 19 " + idle + " 19");
        ASSERT_EQ(lines.size(), 5u);
        EXPECT_EQ(lines[1], "") << idle;
        EXPECT_EQ(lines[3], "") << idle;
        EXPECT_EQ((std::vector<std::string>{lines[0], lines[2], lines[4]}), reference) << idle;
    }
    for (const char* mode : {"0", "3", "-1"}) {
        auto lines = probe(std::string("fill ") + mode + " 19 0 23");
        EXPECT_EQ(lines, (std::vector<std::string>{"", "", ""})) << "mode " << mode;
    }
}

TEST(Rndline, ModesDrawAlikeAndDifferOnlyInSpelling) {
    // C7 has one black key: bb with flats, a# with sharps, in the same column.
    auto flats = probe("fill 1 0 0 0 0");
    auto sharps = probe("fill 2 0 0 0 0");
    ASSERT_EQ(flats.size(), sharps.size());
    for (size_t i = 0; i < flats.size(); i++) {
        std::string respelled = flats[i];
        for (size_t p = 0; p + 1 < respelled.size(); p += 2)
            if (respelled.substr(p, 2) == "bb")
                respelled.replace(p, 2, "a#");
        EXPECT_EQ(sharps[i], respelled);
    }
    EXPECT_EQ(probe("fill 1 19 19"), probe("fill 2 19 19")) << "Am has no black key";
}

TEST(Rndline, EachDrawnToneGoesBehindTheOnesBefore) {
    // The generator's first draws in a fresh process, against the first line
    // of another: draw i picks the tone at position i.
    std::vector<int> draws;
    for (const auto& draw : probe("draws 4"))
        draws.push_back(std::stoi(draw));
    const auto lines = probe("fill 1 19");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(columnsOf(lines[0]), draws) << lines[0];
}

TEST(Rndline, SameStartEveryRunAndUnfilledTablesStillDraw) {
    auto first = probe("fill 1 19 19 19 19");
    EXPECT_EQ(probe("fill 1 19 19 19 19"), first);
    EXPECT_EQ(columnsOf(first[0]).size(), 4u);
    // With empty tables the four draws are still taken.
    auto unfilled = probe("nofill 1 19 19 19");
    EXPECT_EQ(unfilled[0], "");
    EXPECT_EQ(probe("fill 1 0 19 19")[1], first[1]);
    // Over many lines every column turns up and a note may repeat in a line.
    std::string many = "fill 1";
    for (int i = 0; i < 50; i++)
        many += " 19";
    bool repeated = false;
    std::vector<int> seen(4, 0);
    for (const auto& line : probe(many)) {
        auto columns = columnsOf(line);
        ASSERT_EQ(columns.size(), 4u);
        for (int k : columns)
            seen[k]++;
        for (int a = 0; a < 4; a++)
            for (int b = a + 1; b < 4; b++)
                repeated = repeated || columns[a] == columns[b];
    }
    EXPECT_TRUE(repeated);
    for (int k = 0; k < 4; k++)
        EXPECT_GT(seen[k], 0);
}
