// Fonts in the web player: no fontconfig, only the font files packed with the page under
// WEB_FONT_FOLDER. Each file's family and style are read with FreeType; a family compares
// without letter case, and a family with no bold or italic face of its own gets the style
// synthesised, as the desktop finder does.
#include "engine/text/FontFinder.h"

#include "engine/text/RichText.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

namespace corvane {

namespace {

constexpr const char* WEB_FONT_FOLDER = "/fonts";

struct Installed {
    std::string path, family;
    bool bold = false, italic = false;
};

std::string Lower(std::string text) {
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

const std::vector<Installed>& InstalledFonts() {
    static const std::vector<Installed> fonts = [] {
        std::vector<Installed> found;
        FT_Library library = nullptr;
        if (FT_Init_FreeType(&library) != 0)
            return found;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(WEB_FONT_FOLDER, error)) {
            FT_Face face = nullptr;
            const std::string path = entry.path().string();
            if (FT_New_Face(library, path.c_str(), 0, &face) != 0)
                continue;
            if (face->family_name)
                found.push_back({path, Lower(face->family_name),
                                 (face->style_flags & FT_STYLE_FLAG_BOLD) != 0,
                                 (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0});
            FT_Done_Face(face);
        }
        FT_Done_FreeType(library);
        // One order whatever the folder's: the same face wins on every load.
        std::sort(found.begin(), found.end(),
                  [](const Installed& a, const Installed& b) { return a.path < b.path; });
        return found;
    }();
    return fonts;
}

} // namespace

FontFinder::FontFinder() {
    if (InstalledFonts().empty())
        throw FontError(DEFAULT_FONT_FAMILY,
                        std::string("no font files were packed with the page (") + WEB_FONT_FOLDER +
                            " holds none)");
}

FontFinder::~FontFinder() = default;

FontFace FontFinder::Find(const std::string& family, int style) {
    if (family.find('/') != std::string::npos) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(family, error))
            throw FontError(family, "Font file \"" + family + "\" does not exist");
        return FontFace{family, style & (TEXT_STYLE_BOLD | TEXT_STYLE_ITALIC)};
    }
    const bool bold = (style & TEXT_STYLE_BOLD) != 0;
    const bool italic = (style & TEXT_STYLE_ITALIC) != 0;
    const std::string wanted = Lower(family);
    const Installed* best = nullptr;
    int bestScore = -1;
    for (const Installed& font : InstalledFonts()) {
        if (font.family != wanted)
            continue;
        // A face that has a style not asked for is worse than one that lacks a style asked for:
        // a missing style can be synthesised, an unwanted one cannot be taken away.
        int score = 0;
        score += font.bold == bold ? 2 : (font.bold ? -4 : 0);
        score += font.italic == italic ? 2 : (font.italic ? -4 : 0);
        if (score > bestScore) {
            bestScore = score;
            best = &font;
        }
    }
    if (!best)
        throw FontError(family, "Font family \"" + family +
                                    "\" was not found among the fonts packed with the page");
    FontFace face{best->path, 0};
    if (bold && !best->bold)
        face.syntheticStyle |= TEXT_STYLE_BOLD;
    if (italic && !best->italic)
        face.syntheticStyle |= TEXT_STYLE_ITALIC;
    return face;
}

} // namespace corvane
