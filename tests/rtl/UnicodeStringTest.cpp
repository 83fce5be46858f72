/*
 * Checks UnicodeString construction from nothing, literals and ints, exact equality, joining with
 * + and +=, and the clipping rules of SubString. Where the underlying text matters, it is read
 * through qstring and compared with a QString.
 */
#include "UnicodeString.h"

#include <gtest/gtest.h>

#include <climits>

TEST(UnicodeString, DefaultIsEmptyWithoutBuffer) {
    const UnicodeString text;
    EXPECT_EQ(text.Length(), 0);
    EXPECT_TRUE(text.IsEmpty());
    // The default string holds a null QString, yet it still compares equal to one built from an
    // empty literal.
    EXPECT_TRUE(text.qstring().isNull());
}

TEST(UnicodeString, FromLiteralGivesOneUnitPerCharacter) {
    const UnicodeString text("c-e-g-bb,10");
    EXPECT_EQ(text.Length(), 11);
    EXPECT_EQ(text.qstring(), QStringLiteral("c-e-g-bb,10"));
}

// The two int limits cover the whole range, including INT_MIN, whose magnitude does not fit in an
// int.
TEST(UnicodeString, FromIntIsPlainDecimal) {
    const std::pair<int, const char*> cases[] = {
        {0, "0"},
        {9, "9"},
        {10, "10"},
        {33, "33"},
        {-1, "-1"},
        {INT_MAX, "2147483647"},
        {INT_MIN, "-2147483648"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(UnicodeString(value), UnicodeString(text)) << value;
}

TEST(UnicodeString, EqualityComparesExactUnits) {
    EXPECT_EQ(UnicodeString("ab"), UnicodeString("ab"));
    EXPECT_EQ(UnicodeString(), UnicodeString(""));
    EXPECT_FALSE(UnicodeString("ab") == UnicodeString("AB"));
    EXPECT_FALSE(UnicodeString("ab") == UnicodeString("ab "));
    // Precomposed e-acute against e plus combining accent: no normalisation.
    EXPECT_FALSE(UnicodeString(QStringLiteral(u"\u00e9")) ==
                 UnicodeString(QStringLiteral(u"e\u0301")));
}

TEST(UnicodeString, JoinPutsTextsOneAfterTheOther) {
    // The empty literal adds nothing and the int 10 joins as its decimal text.
    UnicodeString line = UnicodeString("c-e-g-bb") + "" + "," + UnicodeString(10);
    EXPECT_EQ(line, UnicodeString("c-e-g-bb,10"));
    line += UnicodeString(",9");
    EXPECT_EQ(line, UnicodeString("c-e-g-bb,10,9"));
}

TEST(UnicodeString, SubString) {
    struct Case {
        const char* text;
        int index;
        int count;
        const char* expected;
    };
    // Indexes count from 1, so (3, 2) on "abcdef" gives "cd". A count running past the end is cut
    // short, an index beyond the end or a count of zero or less gives an empty string, and an
    // index below 1 is treated as 1 with the count unchanged, so (-5, 2) gives "ab". The INT_MAX
    // and INT_MIN cases push index and count to the int limits.
    const Case cases[] = {
        {"abcdef", 1, 6, "abcdef"},
        {"abcdef", 1, 2, "ab"},
        {"abcdef", 3, 2, "cd"},
        {"abcdef", 6, 1, "f"},
        {"abcdef", 5, 8, "ef"}, // fewer where the text ends
        {"abcdef", 1, INT_MAX, "abcdef"},
        {"abcdef", 7, 1, ""}, // just beyond the end
        {"abcdef", 130, 2, ""},
        {"abcdef", INT_MAX, INT_MAX, ""},
        {"abcdef", 0, 3, "abc"}, // an index below 1 counts from 1
        {"abcdef", -5, 2, "ab"},
        {"abcdef", INT_MIN, 1, "a"},
        {"abcdef", 2, 0, ""},
        {"abcdef", 2, -1, ""},
        {"abcdef", 2, INT_MIN, ""},
        {"", 1, 2, ""},
        {"", 0, 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnicodeString(c.text).SubString(c.index, c.count), UnicodeString(c.expected))
            << c.text << " SubString(" << c.index << ", " << c.count << ")";
}
