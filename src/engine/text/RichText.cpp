/*
 * Turns UTF-8 text into a flat list of shown characters and groups neighbours of equal look into
 * runs. ParseRichText decodes the whole text, then walks it once: a recognised tag changes the
 * TagState and produces no character, and anything else is stored with the state current at that
 * point. ParsePlainText skips the tag step but ends in the same BuildRuns, so both fill the same
 * structure.
 */
#include "engine/text/RichText.h"

#include "engine/text/Utf8.h"

namespace corvane {

namespace {

int HexDigit(char32_t c) {
    if (c >= '0' && c <= '9')
        return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<int>(c - 'A' + 10);
    return -1;
}

char32_t LowerAscii(char32_t c) {
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

// Only `body` is lowered, so `name` has to be given in lower case.
bool NameIs(std::u32string_view body, std::string_view name) {
    if (body.size() != name.size())
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        if (LowerAscii(body[i]) != static_cast<char32_t>(name[i]))
            return false;
    }
    return true;
}

struct TagState {
    int boldDepth = 0;
    int italicDepth = 0;
    std::vector<Colour> colours;

    int Style() const {
        return (boldDepth > 0 ? TEXT_STYLE_BOLD : 0) | (italicDepth > 0 ? TEXT_STYLE_ITALIC : 0);
    }
};

// Applies the tag whose text between "<" and ">" is `body`; false when it is no tag.
bool ApplyTag(std::u32string_view body, TagState& state) {
    if (NameIs(body, "b")) {
        ++state.boldDepth;
    } else if (NameIs(body, "/b")) {
        // Stopping at zero keeps a stray closer from cancelling the next opener.
        if (state.boldDepth > 0)
            --state.boldDepth;
    } else if (NameIs(body, "i")) {
        ++state.italicDepth;
    } else if (NameIs(body, "/i")) {
        if (state.italicDepth > 0)
            --state.italicDepth;
    } else if (NameIs(body, "/color")) {
        if (!state.colours.empty())
            state.colours.pop_back();
    } else if (body.size() > 6 && NameIs(body.substr(0, 6), "color=")) {
        std::u32string_view value = body.substr(6);
        // The length check keeps a single quote mark from counting as both the opening and the
        // closing one.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // A bad value returns before the state is touched, so the tag can be shown as text without
        // affecting what follows.
        const std::optional<Colour> colour = ParseHexColour(value);
        if (!colour)
            return false;
        state.colours.push_back(*colour);
    } else {
        return false;
    }
    return true;
}

// The runs cover the characters in order without gaps: "a<b>bc</b>d" gives counts 1, 2 and 1.
// Empty text has no runs.
void BuildRuns(RichText& out) {
    out.runs.clear();
    for (int i = 0; i < static_cast<int>(out.characters.size()); ++i) {
        const RichCharacter& c = out.characters[i];
        if (!out.runs.empty()) {
            TextRun& last = out.runs.back();
            // Colours are compared only inside colour tags, since the field means nothing
            // otherwise.
            if (last.style == c.style && last.hasColour == c.hasColour &&
                (!c.hasColour || last.colour == c.colour)) {
                ++last.count;
                continue;
            }
        }
        out.runs.push_back(TextRun{i, 1, c.style, c.hasColour, c.colour});
    }
}

} // namespace

std::optional<Colour> ParseHexColour(std::u32string_view text) {
    if (text.empty() || text.front() != '#')
        return std::nullopt;
    text.remove_prefix(1);
    const size_t n = text.size();
    // This also bounds the writes into the eight-element array below.
    if (n != 3 && n != 4 && n != 6 && n != 8)
        return std::nullopt;
    int digits[8];
    for (size_t i = 0; i < n; ++i) {
        digits[i] = HexDigit(text[i]);
        if (digits[i] < 0)
            return std::nullopt;
    }
    // Alpha stays at 1 when the text gives only three channels.
    float channels[4] = {1, 1, 1, 1};
    const bool shortForm = n <= 4;
    const size_t count = shortForm ? n : n / 2;
    for (size_t i = 0; i < count; ++i) {
        // Multiplying by 17 doubles a hex digit, so "#F80" reads as 255, 136, 0, the same as
        // "#FF8800".
        const int value = shortForm ? digits[i] * 17 : digits[2 * i] * 16 + digits[2 * i + 1];
        channels[i] = static_cast<float>(value) / 255.0f;
    }
    return Colour{channels[0], channels[1], channels[2], channels[3]};
}

void ParseRichText(std::string_view text, RichText& out) {
    const std::u32string source = DecodeUtf8(text);
    out.characters.clear();
    TagState state;
    const size_t n = source.size();
    for (size_t i = 0; i < n; ++i) {
        if (source[i] == '<') {
            size_t close = i + 1;
            // Another "<" ends the scan too, so in "1 < 2 <b>x</b>" the first "<" stays literal
            // and the tag after it is still recognised.
            while (close < n && source[close] != '>' && source[close] != '<')
                ++close;
            if (close < n && source[close] == '>' &&
                ApplyTag(std::u32string_view(source).substr(i + 1, close - i - 1), state)) {
                // The loop's own increment then steps past the ">".
                i = close;
                continue;
            }
        }
        RichCharacter c;
        c.codepoint = source[i];
        c.style = state.Style();
        c.hasColour = !state.colours.empty();
        if (c.hasColour)
            c.colour = state.colours.back();
        // For "<b>x</b>" the x is character 0 but has source index 3.
        c.sourceIndex = static_cast<int>(i);
        out.characters.push_back(c);
    }
    BuildRuns(out);
}

RichText ParseRichText(std::string_view text) {
    RichText out;
    ParseRichText(text, out);
    return out;
}

void ParsePlainText(std::string_view text, RichText& out) {
    out.characters.clear();
    int index = 0;
    // The loop ends only because DecodeUtf8 moves `pos` forward; `index` counts code points, not
    // bytes.
    for (size_t pos = 0; pos < text.size(); ++index) {
        RichCharacter c;
        c.codepoint = DecodeUtf8(text, pos);
        c.sourceIndex = index;
        out.characters.push_back(c);
    }
    BuildRuns(out);
}

std::string RichText::PlainText() const {
    std::string out;
    for (const RichCharacter& c : characters)
        AppendUtf8(out, c.codepoint);
    return out;
}

} // namespace corvane
