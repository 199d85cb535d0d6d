/*
 * Checks how ParseMarkup turns a line with bracketed tags into plain text plus a list of
 * attributes, and how the helpers cut UTF-8 text by characters. A table of inputs covers the
 * composed text alone; separate tests then look at the attributes' positions, lengths and
 * properties. Positions refer to the composed text, after tags are removed and replacements made,
 * and count code points, which is why the offset helpers are tested alongside.
 */
#include <gtest/gtest.h>

#include "script/Markup.h"

namespace corvane::script {
namespace {

// A marked-up line and the plain text it should become.
struct MarkupCase {
    const char* input;
    const char* text;
};

// Names the case in test listings (gtest would print its bytes).
void PrintTo(const MarkupCase& c, std::ostream* out) {
    *out << '"' << c.input << '"';
}

class MarkupText : public ::testing::TestWithParam<MarkupCase> {};

TEST_P(MarkupText, ComposesThePlainText) {
    EXPECT_EQ(ParseMarkup(GetParam().input).text, GetParam().text);
}

// A self-closing tag between two spaces swallows one of them unless trimwhitespace=false. Tags
// that are malformed or close nothing stay in the text as written. In select, plural and ordinal
// the value picks a property and % stands for the value; ordinal follows English, so 22 takes
// "two" and 103 "few", but 13 falls to "other".
INSTANTIATE_TEST_SUITE_P(
    Cases, MarkupText,
    ::testing::Values(
        MarkupCase{"plain <b>angle</b>", "plain <b>angle</b>"},
        MarkupCase{"[b]bold[/b] and [i]it[/i]", "bold and it"}, MarkupCase{"a [p/] b", "a b"},
        MarkupCase{"a [p trimwhitespace=false/] b", "a  b"}, MarkupCase{"a\\[b\\] \\\\", "a[b] \\"},
        MarkupCase{"[nomarkup][b]raw[/b][/nomarkup]!", "[b]raw[/b]!"},
        MarkupCase{"[wave]open to the end", "open to the end"}, MarkupCase{"[a][b]x[/]y", "xy"},
        MarkupCase{"broken [tag", "broken [tag"},
        MarkupCase{"stray [/b] close", "stray [/b] close"},
        MarkupCase{"[select value=f m=\"he\" f=\"she\"/] ran", "she ran"},
        MarkupCase{"[select value=x m=\"he\" other=\"they\"/]", "they"},
        MarkupCase{"[plural value=1 one=\"a cat\" other=\"% cats\"/]", "a cat"},
        MarkupCase{"[plural value=3 one=\"a cat\" other=\"% cats\"/]", "3 cats"},
        MarkupCase{"[ordinal value=1 one=\"%st\" two=\"%nd\" few=\"%rd\" other=\"%th\"/]", "1st"},
        MarkupCase{"[ordinal value=22 one=\"%st\" two=\"%nd\" few=\"%rd\" other=\"%th\"/]", "22nd"},
        MarkupCase{"[ordinal value=13 one=\"%st\" two=\"%nd\" few=\"%rd\" other=\"%th\"/]", "13th"},
        MarkupCase{"[ordinal value=103 one=\"%st\" two=\"%nd\" few=\"%rd\" other=\"%th\"/]",
                   "103rd"}));

TEST(Markup, AttributesHavePositionsLengthsAndTypedProperties) {
    MarkupParseResult result =
        ParseMarkup("Hi [mind mind=\"He lies\" level=2 speed=0.5 loud=true]there[/mind] é[s/]!");
    EXPECT_EQ(result.text, "Hi there é!");
    const MarkupAttribute* mind = result.Find("mind");
    ASSERT_NE(mind, nullptr);
    // "Hi " takes characters 0 to 2, so the attribute starts at 3.
    EXPECT_EQ(mind->position, 3);
    EXPECT_EQ(mind->length, 5);
    EXPECT_EQ(result.TextOf(*mind), "there");
    ASSERT_NE(mind->Property("mind"), nullptr);
    EXPECT_EQ(mind->Property("mind")->ToString(), "He lies");
    EXPECT_TRUE(mind->Property("level")->IsInteger());
    EXPECT_TRUE(mind->Property("speed")->IsNumber());
    EXPECT_TRUE(mind->Property("loud")->IsBool());
    EXPECT_EQ(mind->Property("missing"), nullptr);
    const MarkupAttribute* shake = result.Find("s");
    ASSERT_NE(shake, nullptr);
    // "Hi there é" is ten characters but eleven bytes in UTF-8, so a byte count would give 11.
    EXPECT_EQ(shake->position, 10) << "positions count characters, not bytes";
    EXPECT_EQ(shake->length, 0);
}

// The length of 5 covers "Mae", the colon and the space after it. The later colon is ordinary
// text, and an escaped one names no character.
TEST(Markup, TheTextBeforeTheFirstColonIsTheCharacterName) {
    MarkupParseResult result = ParseMarkup("Mae: [b]Hi[/b]: there");
    ASSERT_FALSE(result.attributes.empty());
    const MarkupAttribute& character = result.attributes[0];
    EXPECT_EQ(character.name, "character");
    EXPECT_EQ(character.Property("name")->ToString(), "Mae");
    EXPECT_EQ(character.length, 5);
    EXPECT_EQ(ParseMarkup("No speaker here").Find("character"), nullptr);
    EXPECT_EQ(ParseMarkup("Time\\: noon").Find("character"), nullptr);
}

// [color=...] has no separate property name, so the value is filed under the tag's own name.
TEST(Markup, ShorthandValueBecomesThePropertyOfTheAttributesName) {
    MarkupParseResult result = ParseMarkup("[color=#ff0000]red[/color]");
    const MarkupAttribute* colour = result.Find("color");
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->Property("color")->ToString(), "#ff0000");
    EXPECT_EQ(colour->length, 3);
}

// In UTF-8 a, é and € take 1, 2 and 3 bytes, so in "aé€b" character 2 begins at byte 3 and
// character 3 at byte 6. Positions outside the text are clamped to its ends.
TEST(Markup, CodePointHelpersCutByCharacters) {
    EXPECT_EQ(CodePointLength("aé€"), 3);
    EXPECT_EQ(CodePointSubstring("aé€b", 1, 2), "é€");
    EXPECT_EQ(CodePointSubstring("ab", 5, 2), "");
    // Byte offsets: ASCII runs, characters of several bytes after them, positions past the end.
    EXPECT_EQ(CodePointOffset("abc", 2), 2u);
    EXPECT_EQ(CodePointOffset("abc", 7), 3u);
    EXPECT_EQ(CodePointOffset("abc", -1), 0u);
    EXPECT_EQ(CodePointOffset("aé€b", 2), 3u);
    EXPECT_EQ(CodePointOffset("aé€b", 3), 6u);
    EXPECT_EQ(CodePointOffset("é", 1), 2u);
}

} // namespace
} // namespace corvane::script
