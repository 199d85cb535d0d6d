#pragma once
// Finds font files by family name through fontconfig. A family that fontconfig does not know is
// an error, not a silent fallback to some other face: text set in the wrong font would pass
// unnoticed. When the family has no bold or italic face of its own, the regular face is used
// and the missing style is synthesised (SDL_ttf's TTF_SetFontStyle) when glyphs are drawn.
// Lives as long as its owner (normally the FontCache); holds its own fontconfig configuration.

#include <stdexcept>
#include <string>
#include <utility>

struct _FcConfig;

namespace corvane {

/// The family a text asks for when it names none.
inline constexpr const char* DEFAULT_FONT_FAMILY = "DejaVu Sans";

/// A font file and the styles (TTF_STYLE_BOLD / TTF_STYLE_ITALIC bits) to synthesise on it.
struct FontFace {
    std::string path;
    int syntheticStyle = 0;
    friend bool operator==(const FontFace&, const FontFace&) = default;
};

/// Raised when a family cannot be found or a font file cannot be opened.
struct FontError : std::runtime_error {
    FontError(std::string family, const std::string& message)
        : std::runtime_error(message), family(std::move(family)) {}
    std::string family; ///< the family (or file) asked for
};

class FontFinder {
public:
    FontFinder();
    ~FontFinder();
    FontFinder(const FontFinder&) = delete;
    FontFinder& operator=(const FontFinder&) = delete;

    /// The face of `family` for the style bits `style` (TEXT_STYLE_BOLD, TEXT_STYLE_ITALIC).
    /// `family` compares without letter case against every family name fontconfig gives a
    /// file. A `family` holding a "/" is taken as the path of a font file; it has no separate
    /// bold or italic face.
    /// @throws FontError naming `family` when no installed font belongs to it.
    FontFace Find(const std::string& family, int style);

private:
    _FcConfig* config_ = nullptr;
};

} // namespace corvane
