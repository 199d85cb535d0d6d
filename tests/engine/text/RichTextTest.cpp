/*
 * Checks how tagged UTF-8 text becomes a list of characters, each with its code point, style,
 * optional colour and place in the source, and how neighbours that look alike are grouped into
 * runs. Bold, italic and colour tags change the current look and vanish from the text, while
 * anything that is not a well-formed known tag stays as written. The plain parser fills the same
 * structure without reading tags.
 */
#include "engine/text/RichText.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

struct TagCase {
    const char* source;
    const char* shown;
};

// Names the case in test listings (gtest would print its bytes).
void PrintTo(const TagCase& c, std::ostream* out) {
    *out << '"' << c.source << '"';
}

class RichTextShownText : public ::testing::TestWithParam<TagCase> {};

TEST_P(RichTextShownText, TagsDisappearAndEverythingElseStays) {
    EXPECT_EQ(ParseRichText(GetParam().source).PlainText(), GetParam().shown);
}

// Tag names ignore case, and a colour may be quoted but needs a hash and a valid number of hex
// digits. A "<" that starts no tag is kept and reading resumes right after it, so a doubled "<"
// still lets the second one open a tag. A byte that is not valid UTF-8 becomes U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    Cases, RichTextShownText,
    ::testing::Values(TagCase{"plain", "plain"}, TagCase{"<b>bold</b>", "bold"},
                      TagCase{"<i>it</i> and <B>up</B>", "it and up"},
                      TagCase{"<color=#F00>red</color>", "red"},
                      TagCase{"<color=#0000>x</color>", "x"},
                      TagCase{"<color=#11223344>x</color>", "x"},
                      TagCase{"<color=\"#112233\">x</color>", "x"},
                      TagCase{"</b></i></color>stray closers", "stray closers"},
                      TagCase{"<u>unknown</u>", "<u>unknown</u>"},
                      TagCase{"<color=#12>two digits", "<color=#12>two digits"},
                      TagCase{"<color=#GGG>bad hex", "<color=#GGG>bad hex"},
                      TagCase{"<color=red>named", "<color=red>named"}, TagCase{"a < b", "a < b"},
                      TagCase{"open <b", "open <b"}, TagCase{"<<b>x", "<x"}, TagCase{"<>", "<>"},
                      TagCase{"caf\xC3\xA9 <b>\xE2\x82\xAC</b>", "caf\xC3\xA9 \xE2\x82\xAC"},
                      TagCase{"bad \xFF byte", "bad \xEF\xBF\xBD byte"}));

// The bold depth is 1 at a, 2 at b, 1 at c and 0 at d. The bold closer before f finds nothing open
// and is ignored, and the unclosed italic lasts to the end.
TEST(RichText, BoldAndItalicCountTheirOpenersSoNestedRangesStayOn) {
    const RichText text = ParseRichText("<b>a<b>b</b>c</b>d<i>e</b>f");
    ASSERT_EQ(text.PlainText(), "abcdef");
    const int expected[] = {TEXT_STYLE_BOLD,   TEXT_STYLE_BOLD,   TEXT_STYLE_BOLD,
                            TEXT_STYLE_NORMAL, TEXT_STYLE_ITALIC, TEXT_STYLE_ITALIC};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(text.characters[i].style, expected[i]) << "character " << i;
}

// Bold and italic are tracked apart, so closing bold first leaves the italic opened inside it
// running.
TEST(RichText, BoldItalicOverlapCombinesBothStyles) {
    const RichText text = ParseRichText("<b>a<i>b</b>c</i>");
    EXPECT_EQ(text.characters[0].style, TEXT_STYLE_BOLD);
    EXPECT_EQ(text.characters[1].style, TEXT_STYLE_BOLD | TEXT_STYLE_ITALIC);
    EXPECT_EQ(text.characters[2].style, TEXT_STYLE_ITALIC);
}

// Colours behave as a stack: the first closer returns to red, and the second leaves no tag colour
// at all, which hasColour reports.
TEST(RichText, ColourTagsNestAndACloserRestoresTheOuterColour) {
    const RichText text = ParseRichText("<color=#FF0000>a<color=#00FF0080>b</color>c</color>d");
    ASSERT_EQ(text.characters.size(), 4u);
    EXPECT_TRUE(text.characters[0].hasColour);
    EXPECT_EQ(text.characters[0].colour, (Colour{1, 0, 0, 1}));
    EXPECT_EQ(text.characters[1].colour, (Colour{0, 1, 0, 128.0f / 255.0f}));
    EXPECT_EQ(text.characters[2].colour, (Colour{1, 0, 0, 1}));
    EXPECT_FALSE(text.characters[3].hasColour);
}

// A short form doubles each digit, so 8 becomes 0x88, or 136, and a form without alpha is opaque.
// Five digits, a missing hash or no digits give no colour.
TEST(RichText, HexColourFormsReadEveryChannel) {
    EXPECT_EQ(ParseHexColour(U"#0000"), (Colour{0, 0, 0, 0}));
    EXPECT_EQ(ParseHexColour(U"#F80"), (Colour{1, 136.0f / 255.0f, 0, 1}));
    EXPECT_EQ(ParseHexColour(U"#f808"), (Colour{1, 136.0f / 255.0f, 0, 136.0f / 255.0f}));
    EXPECT_EQ(ParseHexColour(U"#102030"), (Colour{16 / 255.0f, 32 / 255.0f, 48 / 255.0f, 1}));
    EXPECT_EQ(ParseHexColour(U"#102030FF"), (Colour{16 / 255.0f, 32 / 255.0f, 48 / 255.0f, 1}));
    EXPECT_FALSE(ParseHexColour(U"#10203"));
    EXPECT_FALSE(ParseHexColour(U"102030"));
    EXPECT_FALSE(ParseHexColour(U"#"));
}

// Positions count code points, not bytes: the opener takes 0 to 2, the accented letter 3 and the
// closer 4 to 7, so x is at 8, although its byte offset is 9.
TEST(RichText, SourceIndexPointsAtTheCodePointInTheTaggedText) {
    const RichText text = ParseRichText("<b>\xC3\xA9</b>x");
    ASSERT_EQ(text.characters.size(), 2u);
    EXPECT_EQ(text.characters[0].codepoint, U'\u00E9');
    EXPECT_EQ(text.characters[0].sourceIndex, 3);
    EXPECT_EQ(text.characters[1].sourceIndex, 8);
}

// The runs start at characters 0, 2, 4 and 5.
TEST(RichText, RunsGroupCharactersOfOneStyleAndColour) {
    const RichText text = ParseRichText("ab<b>cd</b><color=#FFF>e</color>f");
    ASSERT_EQ(text.runs.size(), 4u);
    EXPECT_EQ(text.runs[0].count, 2);
    EXPECT_EQ(text.runs[1].first, 2);
    EXPECT_EQ(text.runs[1].style, TEXT_STYLE_BOLD);
    EXPECT_TRUE(text.runs[2].hasColour);
    EXPECT_EQ(text.runs[3].first, 5);
    EXPECT_FALSE(text.runs[3].hasColour);
}

TEST(RichText, PlainModeShowsTagsAsWritten) {
    RichText text;
    ParsePlainText("<b>x</b>", text);
    EXPECT_EQ(text.PlainText(), "<b>x</b>");
    EXPECT_EQ(text.characters[3].style, TEXT_STYLE_NORMAL);
}

} // namespace
} // namespace corvane
