/*
 * Follows text styling from a family name down to glyph pixels. FindFace turns a family and a
 * style into a font file plus the style bits which that file does not supply itself. The file, a
 * pixel size and those bits then select one opened font, and a code point added to them selects a
 * glyph to render. The tests compare against DejaVu files, so the machine running them must have
 * those fonts where FindFace looks.
 */
#include "engine/text/FontCache.h"
#include "engine/backend/SdlHandles.h"
#include "engine/text/RichText.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>
#include <gtest/gtest.h>

#include <string>

namespace corvane {
namespace {

// The length test has to come first: sizes are unsigned, so subtracting a longer end would wrap to
// a huge position and compare would throw.
bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

TEST(FontFinder, DefaultFamilyHasItsOwnBoldAndItalicFaces) {
    FontCache fonts;
    const FontFace regular = fonts.FindFace(DEFAULT_FONT_FAMILY, TEXT_STYLE_NORMAL);
    const FontFace bold = fonts.FindFace(DEFAULT_FONT_FAMILY, TEXT_STYLE_BOLD);
    // The lower-case spelling must reach the same family, so names match without regard to case.
    const FontFace italic = fonts.FindFace("dejavu sans", TEXT_STYLE_ITALIC);
    const FontFace both = fonts.FindFace(DEFAULT_FONT_FAMILY, TEXT_STYLE_BOLD | TEXT_STYLE_ITALIC);
    EXPECT_TRUE(EndsWith(regular.path, "/DejaVuSans.ttf")) << regular.path;
    EXPECT_TRUE(EndsWith(bold.path, "/DejaVuSans-Bold.ttf")) << bold.path;
    EXPECT_TRUE(EndsWith(italic.path, "/DejaVuSans-Oblique.ttf")) << italic.path;
    EXPECT_TRUE(EndsWith(both.path, "/DejaVuSans-BoldOblique.ttf")) << both.path;
    EXPECT_EQ(regular.syntheticStyle | bold.syntheticStyle | italic.syntheticStyle, 0);
}

TEST(FontFinder, AFamilyWithoutABoldFaceGetsItSynthesised) {
    FontCache fonts;
    const FontFace regular = fonts.FindFace("DejaVu Math TeX Gyre", TEXT_STYLE_NORMAL);
    const FontFace bold = fonts.FindFace("DejaVu Math TeX Gyre", TEXT_STYLE_BOLD);
    // With no bold file to choose, the regular one is used again and the bold bit is passed on for
    // the renderer to imitate.
    EXPECT_EQ(bold.path, regular.path);
    EXPECT_EQ(bold.syntheticStyle, TEXT_STYLE_BOLD);
}

TEST(FontFinder, AnUnknownFamilyIsAnErrorNamingIt) {
    FontCache fonts;
    try {
        fonts.FindFace("Quillwort Display", TEXT_STYLE_NORMAL);
        FAIL() << "an unknown family was accepted";
    } catch (const FontError& error) {
        EXPECT_EQ(error.family, "Quillwort Display");
        EXPECT_NE(std::string(error.what()).find("\"Quillwort Display\""), std::string::npos)
            << error.what();
    }
}

TEST(FontFinder, AFilePathIsUsedAsItsOwnFamilyAndAMissingFileIsNamed) {
    FontCache fonts;
    const std::string path = fonts.FindFace(DEFAULT_FONT_FAMILY, TEXT_STYLE_NORMAL).path;
    // A path bypasses the family's other files: the italic comes back as a synthetic bit on the
    // regular file, though the family has an oblique face.
    const FontFace face = fonts.FindFace(path, TEXT_STYLE_ITALIC);
    EXPECT_EQ(face.path, path);
    EXPECT_EQ(face.syntheticStyle, TEXT_STYLE_ITALIC);
    try {
        fonts.FindFace("/no/such/dir/Font.ttf", TEXT_STYLE_NORMAL);
        FAIL() << "a missing font file was accepted";
    } catch (const FontError& error) {
        EXPECT_NE(std::string(error.what()).find("/no/such/dir/Font.ttf"), std::string::npos);
    }
}

TEST(FontCache, OneFontPerPathSizeAndStyle) {
    FontCache fonts;
    const std::string path = fonts.FindFace(DEFAULT_FONT_FAMILY, TEXT_STYLE_NORMAL).path;
    TTF_Font* a = fonts.Get(path, 20, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(fonts.Get(path, 20, 0), a);
    EXPECT_NE(fonts.Get(path, 21, 0), a);
    EXPECT_NE(fonts.Get(path, 20, TEXT_STYLE_BOLD), a);
    EXPECT_THROW(fonts.Get(path, 0, 0), FontError);
    EXPECT_THROW(fonts.Get("/no/such/Font.ttf", 20, 0), FontError);
    // TryGet reports the failure as null where Get throws, and on success both give the same
    // cached font.
    EXPECT_EQ(fonts.TryGet("/no/such/Font.ttf", 20, 0), nullptr);
    EXPECT_EQ(fonts.TryGet(path, 20, 0), a);
}

TEST(FontCache, GlyphKeysHashAndCompareByEveryField) {
    const GlyphKey key{"/f.ttf", 20, 0, U'a'};
    const GlyphKey same{"/f.ttf", 20, 0, U'a'};
    EXPECT_EQ(key, same);
    EXPECT_EQ(GlyphKeyHash{}(key), GlyphKeyHash{}(same));
    // Each variant differs from the key in one field, so a field left out of the comparison or the
    // hash shows up here.
    for (const GlyphKey& other :
         {GlyphKey{"/g.ttf", 20, 0, U'a'}, GlyphKey{"/f.ttf", 21, 0, U'a'},
          GlyphKey{"/f.ttf", 20, 1, U'a'}, GlyphKey{"/f.ttf", 20, 0, U'b'}}) {
        EXPECT_FALSE(key == other);
        EXPECT_NE(GlyphKeyHash{}(key), GlyphKeyHash{}(other));
    }
}

// Adds up the alpha of every pixel as a measure of ink. It works on a converted ARGB8888 copy,
// where alpha is the top byte, so a pixel 0x80FFFFFF adds 128, and the caller's surface is left as
// it was.
long AlphaSum(SDL_Surface* surface) {
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    long sum = 0;
    SDL_LockSurface(argb);
    for (int y = 0; y < argb->h; ++y) {
        // The pitch counts bytes and may include padding, so the row offset is applied before the
        // cast to 32-bit pixels.
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(argb->pixels) +
                                                          y * argb->pitch);
        for (int x = 0; x < argb->w; ++x)
            sum += row[x] >> 24;
    }
    SDL_UnlockSurface(argb);
    SDL_FreeSurface(argb);
    return sum;
}

TEST(FontCache, RenderedGlyphIsItsInkBoxAndLosesNoInk) {
    FontCache fonts;
    const std::string path = fonts.FindFace(DEFAULT_FONT_FAMILY, TEXT_STYLE_NORMAL).path;
    for (int style : {0, int{TEXT_STYLE_BOLD}, int{TEXT_STYLE_ITALIC}}) {
        for (char32_t c : {U'A', U'j', U'W', U'g', U'\u00C9'}) {
            SizedFont& font = fonts.Sized(path, 24, style);
            const GlyphMetrics& m = font.Glyph(c);
            const SurfacePtr ink(fonts.RenderGlyph(GlyphKey{path, 24, style, c}));
            ASSERT_NE(ink, nullptr) << SDL_GetError();
            EXPECT_EQ(ink->w, m.maxX - m.minX);
            EXPECT_EQ(ink->h, m.maxY - m.minY);
            EXPECT_EQ(ink->format->format, SDL_PIXELFORMAT_ARGB8888);
            // SDL_ttf's own uncropped rendering is the reference. If the cropped glyph has the
            // same alpha sum, the crop cut off no ink; the check for more than zero keeps two
            // blank images from passing.
            const SurfacePtr whole(
                TTF_RenderGlyph32_Blended(font.Font(), c, SDL_Color{255, 255, 255, 255}));
            ASSERT_NE(whole, nullptr);
            const long expected = AlphaSum(whole.get());
            EXPECT_GT(expected, 0);
            EXPECT_EQ(AlphaSum(ink.get()), expected) << "style " << style << " glyph " << int(c);
        }
    }
    // A space has no ink, so null here means there is nothing to draw.
    EXPECT_EQ(fonts.RenderGlyph(GlyphKey{path, 24, 0, U' '}), nullptr);
}

} // namespace
} // namespace corvane
