/*
 * Trimming and number parsing are checked against texts at the edge of what they accept. The
 * parser is strict: the whole text must be a number, with no spaces around it and no leading plus.
 */
#include "engine/core/Strings.h"

#include <gtest/gtest.h>

using namespace corvane;

namespace {

TEST(Strings, TrimTakesTheWhiteSpaceAroundOnly) {
    EXPECT_EQ(Trim(" \t\r\n\f\va b\t\n"), "a b");
    EXPECT_EQ(Trim("plain"), "plain");
    EXPECT_EQ(Trim(" \t "), "");
    EXPECT_EQ(Trim(""), "");
}

TEST(Strings, ANumberIsReadOnlyWhenItIsAllOfTheText) {
    struct Case {
        const char* text;
        bool read;
        double value;
    };
    const Case cases[] = {
        {"30", true, 30}, {"-7", true, -7},    {"2.5", true, 2.5}, {"", false, 0},
        {" 3", false, 0}, {"3 ", false, 0},    {"+3", false, 0},   {"about 30", false, 0},
        {"3x", false, 0}, {"1e3", true, 1000},
    };
    for (const Case& c : cases) {
        // Compared only after a successful read, so the table does not fix what a failed one
        // leaves here.
        double value = 0;
        EXPECT_EQ(ParseNumber(c.text, value), c.read) << c.text;
        if (c.read) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
    // The type of the output decides what is accepted: 2.5 is read as a double above but refused
    // for an int.
    int whole = 0;
    EXPECT_FALSE(ParseNumber("2.5", whole));
    EXPECT_FALSE(ParseNumber("99999999999", whole)) << "beyond an int";
    // The lowest value of a 32-bit int, whose digits without the sign would not fit in one.
    EXPECT_TRUE(ParseNumber("-2147483648", whole));
    EXPECT_EQ(whole, -2147483648);
}

} // namespace
