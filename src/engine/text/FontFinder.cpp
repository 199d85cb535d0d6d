/*
 * Resolves a family name and style bits to a font file, plus the styles that file lacks. Find
 * either accepts a path directly or builds a fontconfig pattern, takes the closest installed font
 * and rejects it unless one of its family names is the one asked for. The configuration loaded by
 * the constructor serves every search until the destructor frees it.
 */
#include "engine/text/FontFinder.h"

#include "engine/text/RichText.h"

#include <fontconfig/fontconfig.h>

#include <filesystem>
#include <memory>

namespace corvane {

namespace {

struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

struct FontSetDeleter {
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};

// The pointer is only good while the string lives unchanged.
const FcChar8* Fc(const std::string& s) {
    return reinterpret_cast<const FcChar8*>(s.c_str());
}

} // namespace

FontFinder::FontFinder() {
    config_ = FcInitLoadConfigAndFonts();
    if (!config_)
        throw FontError(DEFAULT_FONT_FAMILY, "fontconfig could not load its configuration");
}

FontFinder::~FontFinder() {
    FcConfigDestroy(config_);
}

FontFace FontFinder::Find(const std::string& family, int style) {
    if (family.find('/') != std::string::npos) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(family, error))
            throw FontError(family, "Font file \"" + family + "\" does not exist");
        // The file's own weight and slant are not looked at, so every requested style is
        // synthesised, even on a file that is already bold.
        return FontFace{family, style & (TEXT_STYLE_BOLD | TEXT_STYLE_ITALIC)};
    }
    Pattern pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FAMILY, Fc(family));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT,
                        (style & TEXT_STYLE_BOLD) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT,
                        (style & TEXT_STYLE_ITALIC) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddInteger(pattern.get(), FC_WIDTH, FC_WIDTH_NORMAL);
    // Both substitutions complete the pattern and have to come before the sort, which compares
    // fonts against the finished pattern.
    FcConfigSubstitute(config_, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    // The best installed font as it is, before fontconfig's rendering rules pretend that a
    // regular face is bold or oblique: whether to synthesise a style is decided here.
    FcResult result = FcResultNoMatch;
    std::unique_ptr<FcFontSet, FontSetDeleter> sorted(
        FcFontSort(config_, pattern.get(), FcFalse, nullptr, &result));
    if (!sorted || sorted->nfont == 0)
        throw FontError(family,
                        "Font family \"" + family + "\" was not found (no fonts installed)");
    // The set owns this pattern and the strings read from it, so they must be copied out before
    // the set is destroyed on return.
    FcPattern* const best = sorted->fonts[0];

    // Sorting ranks whatever is installed, so the first font may be unrelated to the request. A
    // font can list several family names, and a match on any one is enough; the first is kept for
    // the error message.
    bool sameFamily = false;
    std::string offered;
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(best, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
        if (FcStrCmpIgnoreCase(name, Fc(family)) == 0)
            sameFamily = true;
        if (i == 0)
            offered = reinterpret_cast<const char*>(name);
    }
    if (!sameFamily) {
        throw FontError(family, "Font family \"" + family +
                                    "\" was not found; the closest installed family is \"" +
                                    offered + "\"");
    }
    FcChar8* file = nullptr;
    if (FcPatternGetString(best, FC_FILE, 0, &file) != FcResultMatch)
        throw FontError(family, "Font family \"" + family + "\" has no font file");

    FontFace face{reinterpret_cast<const char*>(file), 0};
    // These defaults stand when the font gives no plain integer for a property, so it then counts
    // as regular and upright.
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(best, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(best, FC_SLANT, 0, &slant);
    // Demibold and heavier pass as bold, while a medium face still gets synthetic bold. Likewise
    // an oblique face passes as italic below.
    if ((style & TEXT_STYLE_BOLD) && weight < FC_WEIGHT_DEMIBOLD)
        face.syntheticStyle |= TEXT_STYLE_BOLD;
    if ((style & TEXT_STYLE_ITALIC) && slant == FC_SLANT_ROMAN)
        face.syntheticStyle |= TEXT_STYLE_ITALIC;
    return face;
}

} // namespace corvane
