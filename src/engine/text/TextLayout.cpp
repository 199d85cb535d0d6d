/*
 * Breaks text into lines, picks a font size when asked to, and places one quad per character in a
 * rectangle with y running down. LayOut parses if needed, resolves a face per style in use,
 * measures and breaks the text at the chosen size, then turns the breaks into lines and quads. The
 * steps pass data through members (faces_, sized_, advance_, kerning_, breaks_), so they depend on
 * order: ResolveFaces comes before BreakLines, and the last BreakLines call must be the one whose
 * result is placed. Colour edits on a finished layout are collected and published by PushColours.
 */
#include "engine/text/TextLayout.h"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// Tolerance for comparing laid-out extents with the rectangle: extents are sums of whole
// pixels, rectangles come from float arithmetic on anchors and scales.
constexpr float FIT_TOLERANCE = 1e-3f;

// A tab is a fixed advance of four spaces; it does not align to columns.
constexpr int TAB_SPACES = 4;

bool IsBreakingSpace(char32_t c) {
    return c == ' ' || c == '\t' || (c >= 0x2000 && c <= 0x200B) || c == 0x3000;
}

// Blanks get no glyph, but not all of them allow a line break: the no-break space 0xA0 is blank
// here and absent from IsBreakingSpace.
bool IsBlank(char32_t c) {
    return IsBreakingSpace(c) || c < 0x20 || c == 0xA0 || c == 0x7F || c == 0x2028 || c == 0x2029 ||
           c == 0xFEFF;
}

// The zero-width space 0x200B is listed here and in IsBreakingSpace, so it offers a break without
// adding width.
bool TakesNoRoom(char32_t c) {
    return (c < 0x20 && c != '\t') || c == 0x7F || c == 0x200B || c == 0xFEFF || c == 0x2028 ||
           c == 0x2029;
}

// Halves go up, for negative values too: 2.5 becomes 3 and -2.5 becomes -2.
float WholePixels(float value) {
    return std::floor(value + 0.5f);
}

double Clamp01(float v) {
    return v < 0.0f ? 0.0 : (v > 1.0f ? 1.0 : static_cast<double>(v));
}

float Quantize(float channel) {
    return static_cast<float>(std::nearbyint(Clamp01(channel) * 255.0) / 255.0);
}

} // namespace

// Snaps each channel to the nearest of the 256 steps an 8-bit channel can hold, clamping first:
// 1.2 becomes 1, and 0.1 becomes 26 / 255.
Colour QuantizeColour8(const Colour& c) {
    return Colour{Quantize(c.r), Quantize(c.g), Quantize(c.b), Quantize(c.a)};
}

// Refuses an index out of range or a character without a glyph, such as a space. Success only
// marks the colours as changed; the generation moves on in PushColours.
bool TextLayout::SetCharacterColour(int index, const Colour& colour) {
    if (index < 0 || index >= static_cast<int>(quads.size()) || !quads[index].hasGlyph)
        return false;
    quads[index].corners = {colour, colour, colour, colour};
    coloursChanged_ = true;
    return true;
}

bool TextLayout::SetCharacterCorners(int index, const std::array<Colour, 4>& corners) {
    if (index < 0 || index >= static_cast<int>(quads.size()) || !quads[index].hasGlyph)
        return false;
    quads[index].corners = corners;
    coloursChanged_ = true;
    return true;
}

bool TextLayout::SetCharacterVisible(int index, bool visible) {
    if (index < 0 || index >= static_cast<int>(quads.size()) || !quads[index].hasGlyph)
        return false;
    quads[index].visible = visible;
    coloursChanged_ = true;
    return true;
}

// Any number of edits since the last call raise the generation by one, and no edits leave it
// alone.
void TextLayout::PushColours() {
    if (coloursChanged_) {
        ++colourGeneration_;
        coloursChanged_ = false;
    }
}

void TextLayouter::ResolveFaces(const RichText& text, const TextSettings& settings) {
    faces_ = {};
    const int base = settings.style & (TEXT_STYLE_BOLD | TEXT_STYLE_ITALIC);
    // The base style is resolved even if no run uses it, because line height and baseline come
    // from its font. Entries are indexed by the style bits, 0 to 3, and point into the font cache,
    // which keeps its faces until it is destroyed.
    faces_[base] = &fonts_->FindFace(settings.fontFamily, base);
    for (const TextRun& run : text.runs) {
        const int style = (base | run.style) & (TEXT_STYLE_BOLD | TEXT_STYLE_ITALIC);
        if (!faces_[style])
            faces_[style] = &fonts_->FindFace(settings.fontFamily, style);
    }
}

// Fills advance_ and kerning_ for every character at this size. ResolveFaces must have run for the
// same text and settings, or a style in use would have no font here.
void TextLayouter::Measure(const RichText& text, const TextSettings& settings, int size) {
    sized_ = {};
    for (int style = 0; style < 4; ++style) {
        if (faces_[style])
            sized_[style] =
                &fonts_->Sized(faces_[style]->path, size, faces_[style]->syntheticStyle);
    }
    const int base = settings.style & (TEXT_STYLE_BOLD | TEXT_STYLE_ITALIC);
    const size_t n = text.characters.size();
    advance_.resize(n);
    kerning_.resize(n);
    const SizedFont* previousFont = nullptr;
    char32_t previous = 0;
    for (size_t i = 0; i < n; ++i) {
        const RichCharacter& c = text.characters[i];
        SizedFont* font = sized_[(base | c.style) & 3];
        if (TakesNoRoom(c.codepoint)) {
            advance_[i] = 0;
            kerning_[i] = 0;
            // Forgetting the font stops kerning from reaching across this character.
            previousFont = nullptr;
            continue;
        }
        if (c.codepoint == '\t') {
            advance_[i] = font->Glyph(' ').advance * TAB_SPACES;
            kerning_[i] = 0;
            previousFont = nullptr;
            continue;
        }
        advance_[i] = font->Glyph(c.codepoint).advance;
        // Kerning applies only between neighbours drawn from the same opened font; a pair that
        // straddles a change to another font gets none.
        kerning_[i] = (font == previousFont) ? font->Kerning(previous, c.codepoint) : 0;
        previousFont = font;
        previous = c.codepoint;
    }
}

// Greedy line breaking in one pass. `pen` includes blanks, while contentWidth stops at the last
// non-blank character, so trailing spaces neither widen a line nor push it over the limit. With
// characters 10 wide and width 50, "aaa bbb" reaches 50 at the first b and would reach 60 at the
// second, so the line ends after the space with width 30 and the scan resumes at the first b.
TextLayouter::Extent TextLayouter::BreakLines(const RichText& text, const TextSettings& settings,
                                              int size, float width, bool wrap,
                                              std::vector<Break>& breaks) {
    Measure(text, settings, size);
    breaks.clear();
    const int n = static_cast<int>(text.characters.size());
    float widest = 0;
    int lineStart = 0;
    int pen = 0;
    int contentWidth = 0;
    int contentEnd = 0;
    int breakAt = -1; // where the next line would start when breaking at the last white space
    int widthAtBreak = 0;
    int contentEndAtBreak = 0;
    const auto endLine = [&](int end, int lineWidth, int lineContentEnd, bool forced) {
        breaks.push_back(Break{lineStart, end - lineStart, lineContentEnd,
                               static_cast<float>(lineWidth), forced});
        widest = std::max(widest, static_cast<float>(lineWidth));
        lineStart = end;
        pen = 0;
        contentWidth = 0;
        contentEnd = end;
        breakAt = -1;
    };
    for (int i = 0; i < n; ++i) {
        const char32_t c = text.characters[i].codepoint;
        if (c == '\n') {
            // The line feed belongs to the line it ends, so every character has a line.
            endLine(i + 1, contentWidth, contentEnd, true);
            continue;
        }
        // The first character of a line has no left neighbour on it, so its kerning is dropped;
        // LayOut does the same when placing.
        const int step = (i > lineStart ? kerning_[i] : 0) + advance_[i];
        if (IsBlank(c)) {
            pen += step;
            if (IsBreakingSpace(c)) {
                // In a row of spaces the last one wins, so the next line starts at the following
                // word and the saved width still excludes them all.
                breakAt = i + 1;
                widthAtBreak = contentWidth;
                contentEndAtBreak = contentEnd;
            }
            continue;
        }
        // Requiring i > lineStart lets a line keep at least one character however narrow the
        // rectangle is; otherwise the loop would not advance.
        if (wrap && i > lineStart && static_cast<float>(pen + step) > width + FIT_TOLERANCE) {
            if (breakAt > lineStart) {
                // Copied first because endLine resets breakAt.
                const int restart = breakAt;
                endLine(restart, widthAtBreak, contentEndAtBreak, false);
                i = restart - 1;
            } else {
                // No space to break at, so the word is split before this character, and stepping
                // back makes the loop read it again as the start of the new line.
                endLine(i, contentWidth, contentEnd, false);
                --i;
            }
            continue;
        }
        pen += step;
        contentWidth = pen;
        contentEnd = i + 1;
    }
    // Text ending in a line feed has nothing left here, so "a\n" makes one line, not two.
    if (lineStart < n)
        endLine(n, contentWidth, contentEnd, true);

    Extent extent;
    extent.width = widest;
    if (!breaks.empty()) {
        const int base = settings.style & 3;
        const SizedFont& font = *sized_[base];
        // Rounded the same way as lineStep in LayOut, so the measured height matches the placed
        // lines. Height 20, line skip 22 and spacing 1.5 give a step of 33, and three lines take
        // 20 + 2 * 33 = 86.
        const float step = static_cast<float>(font.LineSkip()) * settings.lineSpacing;
        extent.height = static_cast<float>(font.Height()) +
                        static_cast<float>(breaks.size() - 1) * WholePixels(step);
    }
    return extent;
}

bool TextLayouter::Fits(const RichText& text, const TextSettings& settings, int size, float width,
                        float height) {
    const Extent extent = BreakLines(text, settings, size, width, settings.wordWrap, breaks_);
    return extent.width <= width + FIT_TOLERANCE && extent.height <= height + FIT_TOLERANCE;
}

// Binary search for the largest size that fits, treating every size below a fitting one as
// fitting. From 10 to 20 with 14 the largest fit, it tries 15, 12, 13 and 14. If nothing fits, the
// smallest size is returned.
int TextLayouter::FindFittingSize(const RichText& text, const TextSettings& settings, float width,
                                  float height) {
    ResolveFaces(text, settings);
    // Sizes below 1 are raised to 1, since the font cache refuses them.
    const int smallest = std::max(1, settings.minFontSize);
    const int largest = std::max(smallest, settings.maxFontSize);
    int best = smallest;
    int low = smallest;
    int high = largest;
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        if (Fits(text, settings, middle, width, height)) {
            best = middle;
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    return best;
}

TextLayouter::Size TextLayouter::PreferredSize(std::string_view text, const TextSettings& settings,
                                               float width) {
    if (settings.richText)
        ParseRichText(text, parsed_);
    else
        ParsePlainText(text, parsed_);
    ResolveFaces(parsed_, settings);
    // With auto-size on, the text is measured at the largest allowed size instead of searching for
    // one that fits.
    const int size =
        std::max(1, settings.autoSize ? std::max(settings.minFontSize, settings.maxFontSize)
                                      : settings.fontSize);
    const Extent extent = BreakLines(parsed_, settings, size, width, settings.wordWrap, breaks_);
    return Size{extent.width, extent.height};
}

void TextLayouter::LayOut(std::string_view text, const TextSettings& settings, float width,
                          float height, TextLayout& out) {
    if (settings.richText)
        ParseRichText(text, parsed_);
    else
        ParsePlainText(text, parsed_);
    LayOut(parsed_, settings, width, height, out);
}

void TextLayouter::LayOut(const RichText& text, const TextSettings& settings, float width,
                          float height, TextLayout& out) {
    int size;
    if (settings.autoSize) {
        size = FindFittingSize(text, settings, width, height);
    } else {
        ResolveFaces(text, settings);
        size = std::max(1, settings.fontSize);
    }

    // The unwrapped pass only supplies the preferred width. It has to come first, because the
    // second pass overwrites breaks_ with the lines placed below; that pass also resets the fonts
    // and measurements that a size search left at its last trial size.
    const Extent natural = BreakLines(text, settings, size, width, false, breaks_);
    const Extent extent = BreakLines(text, settings, size, width, settings.wordWrap, breaks_);

    out.fontSize = size;
    out.width = width;
    out.height = height;
    out.preferredWidth = natural.width;
    out.preferredHeight = extent.height;
    out.fits = extent.width <= width + FIT_TOLERANCE && extent.height <= height + FIT_TOLERANCE;
    ++out.generation_;
    // Every quad is rewritten below, so colour edits still waiting belong to the old content.
    out.coloursChanged_ = false;

    const int base = settings.style & 3;
    const SizedFont& lineFont = *sized_[base];
    const float lineStep =
        WholePixels(static_cast<float>(lineFont.LineSkip()) * settings.lineSpacing);
    float top = 0;
    switch (settings.verticalAlignment) {
    case VerticalAlignment::Top:
        break;
    case VerticalAlignment::Middle:
        // Negative when the text is taller than the rectangle, so it then overhangs at both ends.
        top = WholePixels((height - extent.height) * 0.5f);
        break;
    case VerticalAlignment::Bottom:
        top = WholePixels(height - extent.height);
        break;
    }

    const size_t n = text.characters.size();
    out.quads.resize(n);
    out.lines.resize(breaks_.size());
    for (size_t lineIndex = 0; lineIndex < breaks_.size(); ++lineIndex) {
        const Break& line = breaks_[lineIndex];
        TextLine& info = out.lines[lineIndex];
        float x = 0;
        float gap = 0;
        switch (settings.horizontalAlignment) {
        case HorizontalAlignment::Left:
            break;
        case HorizontalAlignment::Centre:
            x = WholePixels((width - line.width) * 0.5f);
            break;
        case HorizontalAlignment::Right:
            x = WholePixels(width - line.width);
            break;
        case HorizontalAlignment::Justified:
            // Lines ended by a line feed or by the end of the text keep their natural spacing.
            if (!line.forced && settings.wordWrap) {
                int gaps = 0;
                for (int i = line.first; i < line.contentEnd; ++i) {
                    if (IsBreakingSpace(text.characters[i].codepoint))
                        ++gaps;
                }
                if (gaps > 0 && width > line.width)
                    gap = (width - line.width) / static_cast<float>(gaps);
            }
            break;
        }
        info.firstCharacter = line.first;
        info.characterCount = line.count;
        info.x = x;
        info.top = top + lineStep * static_cast<float>(lineIndex);
        info.baseline = info.top + static_cast<float>(lineFont.Ascent());
        info.width = line.width;
        info.height = static_cast<float>(lineFont.Height());

        float pen = x;
        for (int i = line.first; i < line.first + line.count; ++i) {
            const RichCharacter& c = text.characters[i];
            const int style = (base | c.style) & 3;
            SizedFont& font = *sized_[style];
            const FontFace& face = *faces_[style];
            GlyphQuad& quad = out.quads[i];
            quad.key.fontPath = face.path;
            quad.key.pixelSize = size;
            quad.key.style = face.syntheticStyle;
            quad.key.codepoint = c.codepoint;
            quad.sourceIndex = c.sourceIndex;
            quad.line = static_cast<int>(lineIndex);
            const Colour colour = c.hasColour ? c.colour : settings.colour;
            quad.corners = {colour, colour, colour, colour};
            if (i > line.first)
                pen += static_cast<float>(kerning_[i]);
            const bool blank = IsBlank(c.codepoint);
            // Blanks skip the glyph lookup but still move the pen by their advance.
            const GlyphMetrics* metrics = blank ? nullptr : &font.Glyph(c.codepoint);
            quad.hasGlyph = metrics && metrics->hasInk;
            quad.visible = quad.hasGlyph;
            if (quad.hasGlyph) {
                quad.x0 = pen + static_cast<float>(metrics->minX);
                quad.x1 = pen + static_cast<float>(metrics->maxX);
                // Glyph metrics have y up from the baseline and the layout has y down, so maxY
                // gives the top edge.
                quad.y0 = info.baseline - static_cast<float>(metrics->maxY);
                quad.y1 = info.baseline - static_cast<float>(metrics->minY);
            } else {
                // Characters without ink still get a box, as wide as their advance and as tall as
                // their own font's line.
                quad.x0 = pen;
                quad.x1 = pen + static_cast<float>(advance_[i]);
                quad.y0 = info.baseline - static_cast<float>(font.Ascent());
                quad.y1 = info.baseline + static_cast<float>(font.Descent());
            }
            pen += static_cast<float>(advance_[i]);
            if (gap > 0 && i < line.contentEnd && IsBreakingSpace(c.codepoint)) {
                pen += gap;
                // The space's box grows with the gap, so no hole opens before the next character.
                quad.x1 += gap;
            }
        }
        if (gap > 0)
            info.width = width;
    }
}

} // namespace corvane
