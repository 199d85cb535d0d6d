#pragma once
// Rich text: a text with inline tags, read into the characters that are shown, each with the
// style and colour the tags give it. The tags are
//   <b> </b>          bold on / off
//   <i> </i>          italic on / off
//   <color=#RGB> <color=#RGBA> <color=#RRGGBB> <color=#RRGGBBAA> (the value may be in double
//                     quotes)   colour on, innermost wins
//   </color>          back to the colour outside the innermost colour tag
// Tag names ignore ASCII letter case. Bold and italic count their openers, so nested or
// overlapping ranges stay on until every opener is closed; a closer with nothing open is still a
// tag and changes nothing. Anything between "<" and ">" that is not one of these tags (an
// unknown name, a colour with the wrong number of digits, a "<" without a ">") is kept as
// literal text, so an author sees the mistake on screen instead of losing text.
//
// The character index space of a laid-out text is the index into `characters`: tags take no
// index, every other character (spaces and line breaks too) takes one.

#include "engine/core/Colour.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

/// Style bits. They have the values of SDL_ttf's TTF_STYLE_BOLD and TTF_STYLE_ITALIC.
enum TextStyle : int { TEXT_STYLE_NORMAL = 0, TEXT_STYLE_BOLD = 1, TEXT_STYLE_ITALIC = 2 };

struct RichCharacter {
    char32_t codepoint = 0;
    int style = TEXT_STYLE_NORMAL; ///< style bits set by tags (the element's own style adds to it)
    bool hasColour = false;        ///< inside a colour tag
    Colour colour;                 ///< the innermost colour tag's colour, when hasColour
    int sourceIndex = 0;           ///< index of the code point in the source text (tags count)
};

/// A stretch of consecutive characters with one style and colour.
struct TextRun {
    int first = 0;
    int count = 0;
    int style = TEXT_STYLE_NORMAL;
    bool hasColour = false;
    Colour colour;
};

struct RichText {
    std::vector<RichCharacter> characters;
    std::vector<TextRun> runs;

    /// The shown text, without tags, as UTF-8.
    std::string PlainText() const;
};

/// Reads `text` (UTF-8) with its tags into `out`, reusing its storage.
void ParseRichText(std::string_view text, RichText& out);
RichText ParseRichText(std::string_view text);

/// Reads `text` with no tag recognised: every character is shown as written.
void ParsePlainText(std::string_view text, RichText& out);

/// Reads "#RGB", "#RGBA", "#RRGGBB" or "#RRGGBBAA"; nothing for any other text.
std::optional<Colour> ParseHexColour(std::u32string_view text);

} // namespace corvane
