#include "engine/text/Utf8.h"

#include <gtest/gtest.h>

using namespace corvane;

namespace {

TEST(Utf8, EachByteThatStartsNoWellFormedSequenceBecomesOneReplacementCharacter) {
    struct Case {
        std::string text;
        std::string valid;
    };
    const std::string R = "\xEF\xBF\xBD";
    const Case cases[] = {
        {"", ""},
        {"plain ascii", "plain ascii"},
        {"caf\xC3\xA9 \xF0\x9F\x94\x8E " + R, "caf\xC3\xA9 \xF0\x9F\x94\x8E " + R},
        {"a\xFF"
         "b",
         "a" + R + "b"},
        {"b\xC3"
         "c",
         "b" + R + "c"}, // a lead byte without its follower
        {"\xE2\x82"
         "c",
         R + R + "c"},                       // a sequence cut short
        {"\xC3", R},                         // cut short by the end
        {"\xC0\xAF", R + R},                 // an overlong form
        {"\xED\xA0\x80", R + R + R},         // a surrogate
        {"\xF4\x90\x80\x80", R + R + R + R}, // past U+10FFFF
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ValidUtf8(c.text), c.valid) << c.text;
        EXPECT_EQ(IsValidUtf8(c.text), c.text == c.valid) << c.text;
    }
}

} // namespace
