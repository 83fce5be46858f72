/*
 * Pins StrToInt to one optional sign followed by ASCII decimal digits, within int's range.
 * Everything else must raise EConvertError, whose message quotes the text with control characters
 * written as escapes.
 */
#include "Exception.h"
#include "SysUtils.h"

#include <gtest/gtest.h>

#include <climits>

TEST(StrToInt, AcceptsOptionalSignAndDecimalDigits) {
    // Leading zeros are accepted without limit, and both ends of int's range are reached exactly.
    const std::pair<const char*, int> cases[] = {
        {"0", 0},
        {"10", 10},
        {"33", 33},
        {"09", 9},
        {"-10", -10},
        {"+7", 7},
        {"-0", 0},
        {"000000000000012", 12},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(StrToInt(text), value) << text;
}

TEST(StrToInt, RejectsEverythingElse) {
    // Blanks at either end, separators, a lone or doubled sign, other number forms, values one
    // past either end of the range, and digits from other scripts must all throw.
    const QString cases[] = {
        "",
        " ",
        " 1",
        "1 ",
        "x,",
        "1,",
        ",1",
        "9\r",
        "\r\n",
        "-",
        "+",
        "--1",
        "+-1",
        "1.0",
        "1e3",
        "0x10",
        "2147483648",
        "-2147483649",
        "99999999999999999999",
        QStringLiteral(u"\u0661"), // ARABIC-INDIC DIGIT ONE
        QStringLiteral(u"\uff11"), // FULLWIDTH DIGIT ONE
    };
    for (const QString& text : cases)
        EXPECT_THROW(StrToInt(UnicodeString(text)), EConvertError) << text.toStdString();
}

TEST(StrToInt, MessageNamesTheText) {
    const std::pair<const char*, const char*> cases[] = {
        {"x,", "'x,' is not a valid integer value."},
        {"", "'' is not a valid integer value."},
        // A line break shown as such would split the message box's line.
        {"9\r", "'9\\r' is not a valid integer value."},
        {"\n\t\x01", "'\\n\\t\\x01' is not a valid integer value."},
    };
    for (const auto& [text, message] : cases) {
        // ADD_FAILURE rather than FAIL, so the cases that follow still run.
        try {
            StrToInt(text);
            ADD_FAILURE() << "no exception for " << text;
        } catch (const EConvertError& error) {
            EXPECT_EQ(error.Message, UnicodeString(message));
            // what() must give the same text as Message.
            EXPECT_STREQ(error.what(), message);
        }
    }
}
