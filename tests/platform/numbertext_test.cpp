// Reading number edits' texts: the leading integer and the check of a whole text.
#include "platform/numbertext.h"

#include <gtest/gtest.h>

#include <climits>

using namespace platform;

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
    for (const Case& c : cases)
        EXPECT_EQ(ReadLeadingInt(c.text), c.value) << '"' << c.text << '"';
}

TEST(NumberText, FloatTextsAreCheckedInCNotation)
{
    struct Case {
        const char* text;
        NumberTextCheck result;
    } cases[] = {
        { "1.5", kNumberValid },       { " 0.25 ", kNumberValid },   { "+2", kNumberValid },
        { "1e1", kNumberValid },       { "-", kNumberLoneSign },      { "1,5", kNumberNotANumber },
        { "", kNumberNotANumber },     { "2.5x", kNumberNotANumber }, { "+-1", kNumberNotANumber },
        { "nan", kNumberNotANumber },  { "11", kNumberOutOfRange },   { "-0.5", kNumberOutOfRange },
        { "1e60", kNumberOutOfRange }, { "inf", kNumberOutOfRange },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckFloatText(c.text, 0.0f, 10.0f), c.result) << '"' << c.text << '"';
    EXPECT_FLOAT_EQ(ReadFloatText(" 2.25 "), 2.25f);
    EXPECT_FLOAT_EQ(ReadFloatText("junk"), 0.0f);
}

TEST(NumberText, DecimalsOfTheGFormAndFixedFormatting)
{
    struct Case {
        float value;
        int decimals;
    } cases[] = { { 3.0f, 0 }, { 0.1f, 1 }, { 2.25f, 2 }, { 1234567.0f, 9 } /* "1.23457E+06": the exponent counts too */, { -0.125f, 3 } };
    for (const Case& c : cases)
        EXPECT_EQ(GDecimals(c.value), c.decimals) << c.value;
    EXPECT_EQ(FormatFixed(2.35f, 2), "2.35");
    EXPECT_EQ(FormatFixed(3.0f, 0), "3");
    EXPECT_EQ(FormatFixed(-1.1f, 1), "-1.1");
}
