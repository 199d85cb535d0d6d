/*
 * Checks the layouter that turns tagged text, settings and a rectangle into lines and one quad per
 * shown character, along with the font size used, the preferred size and whether the text fits.
 * With automatic sizing it also chooses the size between two limits. Afterwards single letters can
 * be recoloured or hidden in the finished layout, and pushing those changes raises a counter
 * separate from the one that a new layout raises. Many tests compare two layouts of the same text,
 * because exact positions depend on the font.
 */
#include "engine/text/TextLayout.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <string>

namespace corvane {
namespace {

const char* const LOREM =
    "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt "
    "ut labore et dolore magna aliqua. Ut enim ad minim veniam, quis nostrud exercitation "
    "ullamco laboris nisi.";

// Tests match the end of a font path because the directory before the file name differs between
// machines.
bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

class TextLayoutTest : public ::testing::Test {
protected:
    // Starts from a fresh TextLayout on each call, so nothing carries over between results. Tests
    // that need an existing layout to be filled again call the layouter directly.
    TextLayout Lay(const std::string& text, const TextSettings& settings, float w, float h) {
        TextLayout out;
        layouter.LayOut(text, settings, w, h, out);
        return out;
    }

    // Must stay declared before the layouter: members are constructed in declaration order, and
    // the layouter is built from this cache.
    FontCache fonts;
    TextLayouter layouter{fonts};
};

// A rectangle and the size limits for it, both ends included.
struct SizingCase {
    float width, height;
    int minSize, maxSize;
};

// Names the case in test listings (gtest would print its bytes).
void PrintTo(const SizingCase& c, std::ostream* out) {
    *out << c.width << "x" << c.height << " sizes " << c.minSize << " to " << c.maxSize;
}

// Uses WithParamInterface because the fixture already derives from testing::Test, which
// TestWithParam would bring in a second time.
class AutomaticSizing : public TextLayoutTest, public ::testing::WithParamInterface<SizingCase> {};

TEST_P(AutomaticSizing, PicksTheLargestSizeThatFitsWithinTheLimits) {
    const SizingCase c = GetParam();
    TextSettings settings;
    settings.autoSize = true;
    settings.minFontSize = c.minSize;
    settings.maxFontSize = c.maxSize;
    const TextLayout chosen = Lay(LOREM, settings, c.width, c.height);
    ASSERT_GE(chosen.fontSize, c.minSize);
    ASSERT_LE(chosen.fontSize, c.maxSize);

    // The reference is a plain scan over every allowed size.
    int expected = c.minSize;
    // Turned off so that each fontSize in the scan is used as given. The last size that fits wins,
    // and if none does the result stays at minSize, which is what the layouter must choose as
    // well.
    settings.autoSize = false;
    for (int size = c.minSize; size <= c.maxSize; ++size) {
        settings.fontSize = size;
        if (Lay(LOREM, settings, c.width, c.height).fits)
            expected = size;
    }
    EXPECT_EQ(chosen.fontSize, expected);
    // When even the smallest size is too big, the text may spill over, so the bounds hold only for
    // a layout that says it fits.
    if (chosen.fits) {
        EXPECT_LE(chosen.preferredHeight, c.height);
        for (const TextLine& line : chosen.lines)
            EXPECT_LE(line.width, c.width);
    }
}

// The 4000 by 4000 rectangle ends at its upper limit and the 50 by 20 one at its lower limit with
// nothing fitting.
INSTANTIATE_TEST_SUITE_P(Rects, AutomaticSizing,
                         ::testing::Values(SizingCase{1100, 160, 10, 72},
                                           SizingCase{600, 300, 10, 72},
                                           SizingCase{300, 500, 8, 40},
                                           SizingCase{4000, 4000, 10, 30},
                                           SizingCase{50, 20, 12, 60}));

TEST_F(TextLayoutTest, AutomaticSizingStopsAtTheLimitsAndSaysWhenNothingFits) {
    TextSettings settings;
    settings.autoSize = true;
    settings.minFontSize = 12;
    settings.maxFontSize = 30;
    const TextLayout roomy = Lay(LOREM, settings, 5000, 5000);
    EXPECT_EQ(roomy.fontSize, 30);
    EXPECT_TRUE(roomy.fits);
    // Text that cannot fit is still laid out, at the smallest size, and the fits flag is how the
    // caller learns of it.
    const TextLayout cramped = Lay(LOREM, settings, 100, 10);
    EXPECT_EQ(cramped.fontSize, 12);
    EXPECT_FALSE(cramped.fits);

    // The fitting size is tight: one pixel more would not fit.
    const TextLayout box = Lay(
        LOREM,
        [&] {
            // Works on a copy, so the limit of 30 in the outer settings stays as it is.
            TextSettings s = settings;
            s.maxFontSize = 72;
            return s;
        }(),
        1100, 160);
    // Needs a chosen size below the limit of 72; at the limit, the next size up might fit as well.
    TextSettings larger;
    larger.fontSize = box.fontSize + 1;
    EXPECT_TRUE(box.fits);
    EXPECT_FALSE(Lay(LOREM, larger, 1100, 160).fits);
}

// The shown text is "Hello word": characters 0 and 1 are bold, 2 is regular, 3 and 4 italic, 5 is
// the space, 6 and 8 are red and 7 is blue.
TEST_F(TextLayoutTest, TagsBecomeQuadsWithTheirFacesAndColours) {
    TextSettings settings;
    settings.fontSize = 20;
    settings.colour = Colour{0.25f, 0.5f, 0.75f, 1};
    const TextLayout layout = Lay(
        "<b>He</b>l<i>lo</i> <color=#F00>w<color=#00F8>o</color>r</color>d", settings, 800, 100);
    ASSERT_EQ(layout.CharacterCount(), 10);
    const auto path = [&](int i) { return layout.quads[i].key.fontPath; };
    EXPECT_TRUE(EndsWith(path(0), "/DejaVuSans-Bold.ttf"));
    EXPECT_TRUE(EndsWith(path(1), "/DejaVuSans-Bold.ttf"));
    EXPECT_TRUE(EndsWith(path(2), "/DejaVuSans.ttf"));
    EXPECT_TRUE(EndsWith(path(3), "/DejaVuSans-Oblique.ttf"));
    // The letter is bold, yet the style is 0, because the bold file supplies the weight. The key
    // carries only styles that must be synthesised.
    EXPECT_EQ(layout.quads[0].key.style, 0);
    EXPECT_EQ(layout.quads[0].key.pixelSize, 20);
    EXPECT_EQ(layout.quads[0].key.codepoint, U'H');

    const Colour red{1, 0, 0, 1};
    const Colour blue{0, 0, 1, 136.0f / 255.0f};
    const Colour expected[] = {settings.colour,
                               settings.colour,
                               settings.colour,
                               settings.colour,
                               settings.colour,
                               settings.colour,
                               red,
                               blue,
                               red,
                               settings.colour};
    for (int i = 0; i < 10; ++i) {
        for (const Colour& corner : layout.quads[i].corners)
            EXPECT_EQ(corner, expected[i]) << "character " << i;
    }
    // A space keeps its quad, so quad indices equal character indices, but it has no glyph and is
    // never visible.
    EXPECT_FALSE(layout.quads[5].hasGlyph);
    EXPECT_FALSE(layout.quads[5].visible);
    EXPECT_TRUE(layout.quads[6].visible);
    // Counts the tags too: 19 characters come before the space, the space is at 19 and the 12
    // characters of the colour tag fill 20 to 31.
    EXPECT_EQ(layout.quads[6].sourceIndex, 32);

    // Letters follow each other left to right on one baseline.
    for (int i = 1; i < 10; ++i)
        EXPECT_GT(layout.quads[i].x1, layout.quads[i - 1].x1) << i;
    EXPECT_EQ(layout.quads[0].y0, layout.quads[9].y0);
}

// The style in the settings is a base that tags add to. The stray closer has no opener to cancel,
// and the italic tag combines with the base into the bold oblique face.
TEST_F(TextLayoutTest, TheTextsOwnStyleUnderliesItsTags) {
    TextSettings settings;
    settings.style = TEXT_STYLE_BOLD;
    const TextLayout layout = Lay("a</b>b<i>c</i>", settings, 500, 100);
    ASSERT_EQ(layout.CharacterCount(), 3);
    EXPECT_TRUE(EndsWith(layout.quads[0].key.fontPath, "/DejaVuSans-Bold.ttf"));
    EXPECT_TRUE(EndsWith(layout.quads[1].key.fontPath, "/DejaVuSans-Bold.ttf"))
        << "a closer cannot take away the text's own bold";
    EXPECT_TRUE(EndsWith(layout.quads[2].key.fontPath, "/DejaVuSans-BoldOblique.ttf"));
}

TEST_F(TextLayoutTest, MalformedTagsAreShownAsText) {
    TextSettings settings;
    const TextLayout layout = Lay("<b>x</b><u>y<color=#12>", settings, 2000, 200);
    // The x gives 1, the unknown tag with its y gives 4, and the colour tag with too few digits
    // gives 11.
    EXPECT_EQ(layout.CharacterCount(), 1 + 4 + 11);
    EXPECT_EQ(layout.quads[1].key.codepoint, U'<');
    EXPECT_TRUE(layout.quads[1].visible);
}

TEST_F(TextLayoutTest, SynthesisedStylesAreInTheGlyphKey) {
    TextSettings settings;
    settings.fontFamily = "DejaVu Math TeX Gyre";
    const TextLayout layout = Lay("a<b>b</b>", settings, 500, 100);
    // Both letters come from one file, so the style in the key is what tells the plain glyph from
    // the emboldened one.
    EXPECT_EQ(layout.quads[0].key.fontPath, layout.quads[1].key.fontPath);
    EXPECT_EQ(layout.quads[0].key.style, 0);
    EXPECT_EQ(layout.quads[1].key.style, TEXT_STYLE_BOLD);
}

TEST_F(TextLayoutTest, WordWrapBreaksAfterSpacesWithinTheWidth) {
    TextSettings settings;
    settings.fontSize = 24;
    const TextLayout layout = Lay(LOREM, settings, 400, 1000);
    ASSERT_GT(layout.lines.size(), 3u);
    int covered = 0;
    for (const TextLine& line : layout.lines) {
        // Lines must follow each other without gap or overlap, so each starts where the characters
        // counted so far end.
        EXPECT_EQ(line.firstCharacter, covered);
        covered += line.characterCount;
        EXPECT_LE(line.width, 400);
        EXPECT_NE(layout.quads[line.firstCharacter].key.codepoint, U' ');
        const int last = line.firstCharacter + line.characterCount - 1;
        // Comparing addresses finds the last line, which works because the loop variable is a
        // reference into the vector. The other lines keep the space they broke after, so the next
        // one starts with a letter.
        if (&line != &layout.lines.back()) {
            EXPECT_EQ(layout.quads[last].key.codepoint, U' ');
        }
    }
    EXPECT_EQ(covered, layout.CharacterCount());
    for (size_t i = 1; i < layout.lines.size(); ++i)
        EXPECT_GT(layout.lines[i].top, layout.lines[i - 1].top);
    // The preferred width is that of the text without wrapping, so it exceeds the width the lines
    // were wrapped to.
    EXPECT_GT(layout.preferredWidth, 400);
    EXPECT_FLOAT_EQ(layout.preferredHeight,
                    layout.lines.back().top + layout.lines.back().height - layout.lines[0].top);
}

TEST_F(TextLayoutTest, WithoutWrapOnlyLineBreaksStartLines) {
    TextSettings settings;
    settings.wordWrap = false;
    const TextLayout layout = Lay("one two three\nfour", settings, 50, 1000);
    ASSERT_EQ(layout.lines.size(), 2u);
    // The line break belongs to the line it ends: 13 characters and the break make 14, which puts
    // the f of the second line at index 14.
    EXPECT_EQ(layout.lines[0].characterCount, 14);
    EXPECT_EQ(layout.quads[14].line, 1);
    EXPECT_LT(layout.quads[14].x1, layout.quads[2].x0) << "the second line starts at the left";
    EXPECT_FALSE(layout.fits);
    EXPECT_FLOAT_EQ(layout.preferredWidth, layout.lines[0].width);
}

// With no space to break after, the word is split between letters, and each line must take at
// least one of them.
TEST_F(TextLayoutTest, AWordLongerThanTheWidthBreaksBetweenLetters) {
    TextSettings settings;
    settings.fontSize = 20;
    const TextLayout layout = Lay("Pneumonoultramicroscopic", settings, 100, 1000);
    ASSERT_GT(layout.lines.size(), 1u);
    for (const TextLine& line : layout.lines) {
        EXPECT_LE(line.width, 100);
        EXPECT_GT(line.characterCount, 0);
    }
}

TEST_F(TextLayoutTest, LineSpacingScalesTheStepBetweenLines) {
    TextSettings settings;
    settings.fontSize = 20;
    const TextLayout single = Lay("a\nb", settings, 300, 300);
    settings.lineSpacing = 2.0f;
    const TextLayout twice = Lay("a\nb", settings, 300, 300);
    const float step = single.lines[1].top - single.lines[0].top;
    EXPECT_GT(step, 0);
    EXPECT_FLOAT_EQ(twice.lines[1].top - twice.lines[0].top, 2 * step);
    // Spacing stretches the step between lines but not the last line's own height, so doubling it
    // for two lines adds exactly one step.
    EXPECT_FLOAT_EQ(twice.preferredHeight, single.preferredHeight + step);
}

struct AlignmentCase {
    HorizontalAlignment horizontal;
    VerticalAlignment vertical;
};

// Names the case in test listings (gtest would print its bytes).
void PrintTo(const AlignmentCase& c, std::ostream* out) {
    *out << "horizontal " << int(c.horizontal) << ", vertical " << int(c.vertical);
}

// Runs the same checks for each pair of alignments, and each switch below handles one direction on
// its own.
class Alignment : public TextLayoutTest, public ::testing::WithParamInterface<AlignmentCase> {};

TEST_P(Alignment, LinesSitWhereTheAlignmentPutsThem) {
    const float W = 500, H = 400;
    TextSettings settings;
    settings.fontSize = 22;
    settings.horizontalAlignment = GetParam().horizontal;
    settings.verticalAlignment = GetParam().vertical;
    const TextLayout layout = Lay(LOREM, settings, W, H);
    ASSERT_GT(layout.lines.size(), 2u);
    const float textTop = layout.lines.front().top;
    const float textBottom = layout.lines.back().top + layout.lines.back().height;
    switch (settings.verticalAlignment) {
    case VerticalAlignment::Top:
        EXPECT_EQ(textTop, 0);
        break;
    case VerticalAlignment::Middle:
        // The gap above the text must equal the gap below it, with a pixel allowed for rounding.
        EXPECT_NEAR(textTop, H - textBottom, 1.0f);
        break;
    case VerticalAlignment::Bottom:
        EXPECT_NEAR(textBottom, H, 0.5f);
        break;
    }
    for (const TextLine& line : layout.lines) {
        const bool last = &line == &layout.lines.back();
        // Finds the last character with a glyph by stepping back over trailing spaces, which would
        // otherwise hide where the visible text ends. The loop relies on the line having at least
        // one glyph, as each line of this text does.
        const int lastInk = [&] {
            int i = line.firstCharacter + line.characterCount - 1;
            while (!layout.quads[i].hasGlyph)
                --i;
            return i;
        }();
        switch (settings.horizontalAlignment) {
        case HorizontalAlignment::Left:
            EXPECT_EQ(line.x, 0);
            break;
        case HorizontalAlignment::Centre:
            EXPECT_NEAR(line.x, W - (line.x + line.width), 1.0f);
            break;
        case HorizontalAlignment::Right:
            EXPECT_NEAR(line.x + line.width, W, 0.5f);
            break;
        case HorizontalAlignment::Justified:
            EXPECT_EQ(line.x, 0);
            // Justified lines are stretched until their last letter reaches the right edge. The
            // final line keeps its natural width, so it must end well short of that edge.
            if (!last) {
                EXPECT_NEAR(layout.quads[lastInk].x1, W, 2.0f);
            } else {
                EXPECT_LT(layout.quads[lastInk].x1, W - 50);
            }
            break;
        }
    }
}

// Each alignment the switches handle appears at least once, but not every combination.
INSTANTIATE_TEST_SUITE_P(
    Cases, Alignment,
    ::testing::Values(AlignmentCase{HorizontalAlignment::Left, VerticalAlignment::Top},
                      AlignmentCase{HorizontalAlignment::Centre, VerticalAlignment::Middle},
                      AlignmentCase{HorizontalAlignment::Right, VerticalAlignment::Bottom},
                      AlignmentCase{HorizontalAlignment::Justified, VerticalAlignment::Top}));

TEST_F(TextLayoutTest, LettersChangeColourAndVisibilityWithoutRelayout) {
    TextSettings settings;
    const TextLayout original = Lay("ab cd", settings, 500, 100);
    // A copy, so the untouched original can show at the end that recolouring and hiding moved no
    // quad.
    TextLayout layout = original;
    const uint64_t generation = layout.Generation();
    const uint64_t colours = layout.ColourGeneration();

    const Colour green{0, 1, 0, 1};
    EXPECT_TRUE(layout.SetCharacterColour(3, green));
    for (const Colour& corner : layout.quads[3].corners)
        EXPECT_EQ(corner, green);
    EXPECT_EQ(layout.quads[2].corners[0], settings.colour);
    // The setters return whether the character can be changed. The text has indices 0 to 4 with
    // the space at 2, so 5 and -1 are out of range and are refused without an error.
    EXPECT_FALSE(layout.SetCharacterColour(2, green)) << "a space has no glyph to colour";
    EXPECT_FALSE(layout.SetCharacterColour(5, green));
    EXPECT_FALSE(layout.SetCharacterColour(-1, green));
    EXPECT_EQ(layout.ColourGeneration(), colours) << "nothing is published before the push";
    layout.PushColours();
    EXPECT_EQ(layout.ColourGeneration(), colours + 1);
    layout.PushColours();
    EXPECT_EQ(layout.ColourGeneration(), colours + 1) << "an empty push changes nothing";

    const std::array<Colour, 4> gradient{Colour{1, 0, 0, 1}, Colour{0, 1, 0, 1}, Colour{0, 0, 1, 1},
                                         Colour{1, 1, 1, 0}};
    EXPECT_TRUE(layout.SetCharacterCorners(0, gradient));
    EXPECT_EQ(layout.quads[0].corners, gradient);
    EXPECT_TRUE(layout.SetCharacterVisible(1, false));
    EXPECT_FALSE(layout.quads[1].visible);
    EXPECT_FALSE(layout.SetCharacterVisible(2, true));
    EXPECT_FALSE(layout.quads[2].visible);
    // The corner colours and the hidden letter go out in one push, so the counter rises by one for
    // both.
    layout.PushColours();
    EXPECT_EQ(layout.ColourGeneration(), colours + 2);
    EXPECT_EQ(layout.Generation(), generation);
    for (int i = 0; i < layout.CharacterCount(); ++i) {
        EXPECT_EQ(layout.quads[i].x0, original.quads[i].x0);
        EXPECT_EQ(layout.quads[i].y1, original.quads[i].y1);
    }
    // Laying out into the same object continues its counter, which tells a reader that the
    // geometry is new.
    layouter.LayOut("ab cd", settings, 500, 100, layout);
    EXPECT_EQ(layout.Generation(), generation + 1);
}

TEST_F(TextLayoutTest, ColoursQuantiseToEightBitsWithHalvesToEven) {
    // Half of 255 is 127.5, which goes to the even neighbour 128. Values outside 0 to 1 are
    // clamped first, so -1 gives 0 and 2 gives 1.
    EXPECT_EQ(QuantizeColour8(Colour{0.5f, -1, 2, 1}), (Colour{128 / 255.0f, 0, 1, 1}));
    EXPECT_EQ(QuantizeColour8(Colour{0.2f, 0, 0, 0}).r, 51 / 255.0f);
}

// Combines automatic sizing, styled faces and justified spacing, and compares for exact equality.
// What a font cache has opened before must not shift a letter.
TEST_F(TextLayoutTest, LayoutIsTheSameWithAnotherFontCache) {
    TextSettings settings;
    settings.autoSize = true;
    settings.minFontSize = 10;
    settings.maxFontSize = 60;
    settings.horizontalAlignment = HorizontalAlignment::Justified;
    const std::string text = std::string("<i>Lorem</i> <b>ipsum</b> ") + LOREM;
    const TextLayout first = Lay(text, settings, 700, 200);
    FontCache otherFonts;
    TextLayouter other(otherFonts);
    TextLayout second;
    other.LayOut(text, settings, 700, 200, second);
    ASSERT_EQ(first.CharacterCount(), second.CharacterCount());
    EXPECT_EQ(first.fontSize, second.fontSize);
    for (int i = 0; i < first.CharacterCount(); ++i) {
        EXPECT_EQ(first.quads[i].key, second.quads[i].key);
        EXPECT_EQ(first.quads[i].x0, second.quads[i].x0);
        EXPECT_EQ(first.quads[i].y0, second.quads[i].y0);
        EXPECT_EQ(first.quads[i].x1, second.quads[i].x1);
    }
}

// The family name is not checked when it is set; the error comes out of the layout call.
TEST_F(TextLayoutTest, AnUnknownFamilyFailsTheLayoutNamingTheFamily) {
    TextSettings settings;
    settings.fontFamily = "Quillwort Display";
    TextLayout layout;
    try {
        layouter.LayOut("text", settings, 100, 100, layout);
        FAIL() << "laid out with a family that does not exist";
    } catch (const FontError& error) {
        EXPECT_NE(std::string(error.what()).find("Quillwort Display"), std::string::npos);
    }
}

TEST_F(TextLayoutTest, PreferredSizeIsWhatTheLayoutNeedsAtAWidth) {
    TextSettings settings;
    settings.fontSize = 24;
    const TextLayout wrapped = Lay(LOREM, settings, 400, 50);
    // Takes a width but no height. The width it returns is that of the widest wrapped line, which
    // can be less than the 400 offered.
    const TextLayouter::Size size = layouter.PreferredSize(LOREM, settings, 400);
    float widest = 0;
    for (const TextLine& line : wrapped.lines)
        widest = std::max(widest, line.width);
    EXPECT_FLOAT_EQ(size.width, widest);
    EXPECT_FLOAT_EQ(size.height, wrapped.preferredHeight);
    EXPECT_GT(size.height, 50) << "the rectangle's own height does not limit it";

    // At this width nothing wraps, so the result is the full width of the text on one line.
    const TextLayouter::Size wide = layouter.PreferredSize(LOREM, settings, 100000);
    EXPECT_FLOAT_EQ(wide.width, wrapped.preferredWidth);
    EXPECT_LT(wide.height, size.height);

    settings.autoSize = true;
    settings.maxFontSize = 48;
    settings.fontSize = 24;
    // With automatic sizing the preferred size is measured at the maximum font size, so the 24 is
    // ignored and the result equals a fixed 48.
    const TextLayouter::Size largest = layouter.PreferredSize("word", settings, 100000);
    settings.autoSize = false;
    settings.fontSize = 48;
    EXPECT_FLOAT_EQ(largest.width, layouter.PreferredSize("word", settings, 100000).width);
}

TEST_F(TextLayoutTest, LayoutIsTheSameWhileAWindowIsOpen) {
    TextSettings settings;
    settings.autoSize = true;
    settings.minFontSize = 10;
    settings.maxFontSize = 60;
    const TextLayout before = Lay(LOREM, settings, 900, 150);
    // The driver hint has to be set before the video subsystem starts, since that is when SDL
    // picks its driver.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("text", 0, 0, 640, 360, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    // A new cache makes the fonts open while the window exists, instead of reusing those opened
    // before it.
    FontCache windowFonts;
    TextLayouter windowLayouter(windowFonts);
    TextLayout during;
    windowLayouter.LayOut(LOREM, settings, 900, 150, during);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    ASSERT_EQ(before.CharacterCount(), during.CharacterCount());
    EXPECT_EQ(before.fontSize, during.fontSize);
    for (int i = 0; i < before.CharacterCount(); ++i) {
        EXPECT_EQ(before.quads[i].key, during.quads[i].key);
        EXPECT_EQ(before.quads[i].x0, during.quads[i].x0);
        EXPECT_EQ(before.quads[i].y0, during.quads[i].y0);
    }
}

TEST_F(TextLayoutTest, ArbitraryBytesLayOutWithEveryCharacterOnExactlyOneLine) {
    // Mixes pieces of tags, white space and stray UTF-8 bytes, so that half-formed tags and broken
    // sequences occur often. The array has no terminator, so its size is the number of choices.
    const char alphabet[] = {'<',  '>',  '/', 'b',    'i',    '#',    '=',    ' ',
                             '\n', '\t', 'W', '\x80', '\xC3', '\xA9', '\xF0', '\x9F',
                             'c',  'o',  'l', 'r',    '0',    'F'};
    uint32_t seed = 12345;
    TextSettings settings;
    settings.autoSize = true;
    settings.minFontSize = 6;
    settings.maxFontSize = 40;
    for (int round = 0; round < 40; ++round) {
        std::string text;
        for (int i = 0; i < 200; ++i) {
            // The fixed seed makes a failing round repeatable. Unsigned overflow wraps by
            // definition, and the index comes from the upper bits because the low bits of such a
            // generator repeat quickly.
            seed = seed * 1664525u + 1013904223u;
            text.push_back(alphabet[(seed >> 16) % sizeof(alphabet)]);
        }
        // The cast relies on the alignments having the values 0 to 3. Since 4 and 3 share no
        // factor, every 12 rounds pair each alignment with wrapping both on and off.
        settings.horizontalAlignment = static_cast<HorizontalAlignment>(round % 4);
        settings.wordWrap = round % 3 != 0;
        const TextLayout layout = Lay(text, settings, 120.0f + round * 10, 80);
        // The parser's count is the reference, so layout may neither drop nor add a character,
        // line breaks and replaced bytes included.
        EXPECT_EQ(layout.CharacterCount(), static_cast<int>(ParseRichText(text).characters.size()));
        int covered = 0;
        for (size_t line = 0; line < layout.lines.size(); ++line) {
            EXPECT_EQ(layout.lines[line].firstCharacter, covered);
            for (int k = 0; k < layout.lines[line].characterCount; ++k)
                EXPECT_EQ(layout.quads[covered + k].line, static_cast<int>(line));
            covered += layout.lines[line].characterCount;
        }
        EXPECT_EQ(covered, layout.CharacterCount()) << "round " << round;
    }
}

// Empty text has no first or last line, so code that reads lines.front() or lines.back() must
// check for it.
TEST_F(TextLayoutTest, EmptyTextHasNoLinesAndFits) {
    TextSettings settings;
    const TextLayout layout = Lay("", settings, 100, 100);
    EXPECT_EQ(layout.CharacterCount(), 0);
    EXPECT_TRUE(layout.lines.empty());
    EXPECT_TRUE(layout.fits);
    EXPECT_EQ(layout.preferredHeight, 0);
}

} // namespace
} // namespace corvane
