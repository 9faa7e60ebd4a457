// Reading number edits' texts: the leading integer and the check of a whole text.
#include "app/shell/NumberText.h"

#include <gtest/gtest.h>

#include <climits>

using namespace app;

// Runs tables of texts through the two number readers: one judges a whole text against a range,
// the other takes the integer at the front and ignores what follows. Both are stateless.
TEST(NumberText, IntegerTextsAreCheckedAsAWhole)
{
    struct Case {
        const char* text;
        NumberTextCheck result;
    } cases[] = {
        { "7", kNumberValid },           { " 7 ", kNumberValid },          { "+12", kNumberValid },
        { "-", kNumberLoneSign },        { "+", kNumberLoneSign },         { "", kNumberNotANumber },
        { " ", kNumberNotANumber },      { "5a", kNumberNotANumber },      { "5 a", kNumberNotANumber },
        { "- 5", kNumberNotANumber },    { "0x10", kNumberNotANumber },    { "1.5", kNumberNotANumber },
        { "--", kNumberNotANumber },     { "101", kNumberOutOfRange },     { "-1", kNumberOutOfRange },
        { "99999999999999999999999", kNumberOutOfRange },
    };
    // With the range 0 to 100, a well-formed number such as 101 or -1 is out of range, while a
    // sign alone has its own result, apart from texts that are no number.
    for (const Case& c : cases)
        EXPECT_EQ(CheckIntegerText(c.text, 0, 100), c.result) << '"' << c.text << '"';
}

TEST(NumberText, LeadingIntegerReadsLikeTheCLibraryButNeverOverflows)
{
    struct Case {
        const char* text;
        int value;
    } cases[] = {
        { "42", 42 }, { "  -8xyz", -8 }, { "-", 0 }, { "", 0 }, { "abc", 0 },
        { "99999999999999999999", INT_MAX }, { "-99999999999999999999", INT_MIN },
    };
    // Digits beyond int stop at INT_MAX or INT_MIN.
    for (const Case& c : cases)
        EXPECT_EQ(ReadLeadingInt(c.text), c.value) << '"' << c.text << '"';
}
