/*
 * Checks how a string list splits text into lines, joins them back, reports positions, guards
 * reads and copies from another list, using only its public calls. Each test builds fresh lists,
 * and linesOf reads one back into a vector so the whole contents are compared in a single
 * expectation.
 */
#include "Exception.h"
#include "TStringList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Reads only through Count and Strings, so it works for any TStrings; a list with no lines gives
// an empty vector.
std::vector<UnicodeString> linesOf(const TStrings& list) {
    std::vector<UnicodeString> lines;
    for (int i = 0; i < list.Count(); ++i)
        lines.push_back(list.Strings(i));
    return lines;
}

} // namespace

TEST(TStrings, SetTextSplitsAtEveryKindOfLineBreakAndTextJoinsWithCrLf) {
    struct Case {
        const char* text;
        std::vector<UnicodeString> lines;
        const char* joined;
    };
    // A trailing break adds no empty last line, while "a\n\rb" and "a\r\r\nb" both give a, an
    // empty line and b. Text ends every line with \r\n, so only an empty list joins to "".
    const Case cases[] = {
        {"", {}, ""},
        {"c-e-g-bb,10", {"c-e-g-bb,10"}, "c-e-g-bb,10\r\n"},
        {"a\r\n", {"a"}, "a\r\n"},
        {"a\n", {"a"}, "a\r\n"},
        {"a\r", {"a"}, "a\r\n"},
        {"\r\n", {""}, "\r\n"},
        {"a\r\n\r\n", {"a", ""}, "a\r\n\r\n"},
        {"a\rb\nc\r\nd", {"a", "b", "c", "d"}, "a\r\nb\r\nc\r\nd\r\n"},
        {"a\n\rb", {"a", "", "b"}, "a\r\n\r\nb\r\n"},
        {"a\r\r\nb", {"a", "", "b"}, "a\r\n\r\nb\r\n"},
        {" a ,\tb ", {" a ,\tb "}, " a ,\tb \r\n"},
    };
    for (const Case& c : cases) {
        TStringList list;
        // Adding a line first shows that SetText replaces what the list held instead of appending
        // to it.
        list.Add("left over");
        list.SetText(c.text);
        EXPECT_EQ(linesOf(list), c.lines) << c.text;
        EXPECT_EQ(list.Text(), UnicodeString(c.joined)) << c.text;
    }
}

TEST(TStrings, AddReturnsThePositionOfTheNewLine) {
    TStringList list;
    EXPECT_EQ(list.Add("a"), 0);
    EXPECT_EQ(list.Add(""), 1);
    EXPECT_EQ(list.Add("c"), 2);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Strings(1), UnicodeString());
}

TEST(TStrings, ReadingOutsideTheListThrows) {
    TStringList list;
    list.Add("a");
    EXPECT_THROW(list.Strings(1), Exception);
    EXPECT_THROW(list.Strings(-1), Exception);
}

TEST(TStrings, AssignCopiesTheLinesInOrderAndReplacesOldOnes) {
    TStringList source;
    source.SetText("a\r\nb\r\n\r\nc");
    TStringList target;
    target.SetText("x\r\ny\r\nz\r\nw\r\nv");

    target.Assign(&source);
    EXPECT_EQ(linesOf(target), linesOf(source));

    // Assigning a list to itself must leave its lines as they were.
    target.Assign(&target);
    EXPECT_EQ(linesOf(target), linesOf(source));
}
