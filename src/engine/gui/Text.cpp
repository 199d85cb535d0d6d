/*
 * Keeps a text's settings and lays the text out only when someone asks. Two results are cached
 * apart: layout_, fitted to the rectangle and used for drawing, and measure_, which tells the
 * layout system what size the text would like. Setters that can alter the measured size go through
 * Changed, which marks both stale and notifies the rectangle; colour and alignment mark only the
 * first. Layout and GetLayoutSizes then rebuild what is stale, using one layouter shared by all
 * texts.
 */
#include "engine/gui/Text.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/gui/RectTransform.h"
#include "engine/services/Log.h"

#include <limits>

namespace corvane {

CORVANE_COMPONENT(Text);

namespace {

// Built on first use and shared by all texts. Each call writes into a TextLayout of the caller's,
// so results stay separate.
TextLayouter& SharedLayouter() {
    static TextLayouter layouter;
    return layouter;
}

} // namespace

void Text::Fields(FieldVisitor& f) {
    Graphic::Fields(f);
    f("text", text_);
    f("font", settings_.fontFamily);
    f("fontSize", settings_.fontSize);
    f("autoSize", settings_.autoSize);
    f("minFontSize", settings_.minFontSize);
    f("maxFontSize", settings_.maxFontSize);
    f("style", settings_.style);
    f("alignment", settings_.horizontalAlignment);
    f("verticalAlignment", settings_.verticalAlignment);
    f("wordWrap", settings_.wordWrap);
    f("lineSpacing", settings_.lineSpacing);
    f("richText", settings_.richText);
    if (!f.Loading())
        return;
    // The checks below apply only to loading, and each one reports the path of the field at fault.
    const std::string& at = f.Pointer();
    if (settings_.fontSize <= 0)
        f.Fail(at + "/fontSize", "the font size must be a positive number of pixels");
    if (settings_.minFontSize <= 0 || settings_.maxFontSize < settings_.minFontSize)
        f.Fail(at + "/minFontSize", "automatic sizing needs 0 < minFontSize <= maxFontSize");
    if (settings_.style < 0 || settings_.style > (TEXT_STYLE_BOLD | TEXT_STYLE_ITALIC))
        f.Fail(at + "/style", "style must be 0 (normal), 1 (bold), 2 (italic) or 3 (both)");
    int h = static_cast<int>(settings_.horizontalAlignment);
    if (h < 0 || h > 3)
        f.Fail(at + "/alignment",
               "alignment must be 0 (left), 1 (centre), 2 (right) or 3 (justified)");
    int v = static_cast<int>(settings_.verticalAlignment);
    if (v < 0 || v > 2)
        f.Fail(at + "/verticalAlignment",
               "verticalAlignment must be 0 (top), 1 (middle) or 2 (bottom)");
    if (settings_.lineSpacing <= 0)
        f.Fail(at + "/lineSpacing", "lineSpacing must be positive");
    try {
        // Called only for the exception it throws, so that a missing font is reported at the field
        // that names it.
        FontCache::Shared().FindFace(settings_.fontFamily, settings_.style);
    } catch (const FontError& e) {
        f.Fail(at + "/font", e.what());
    }
    settings_.colour = colour_;
}

void Text::Changed() {
    dirty_ = true;
    measureDirty_ = true;
    if (auto* rect = Rect())
        rect->MarkLayoutDirty();
}

void Text::SetText(std::string text) {
    if (text == text_)
        return;
    text_ = std::move(text);
    Changed();
}

// Skips Changed because colour does not affect the measured size; the rectangle need not be
// arranged again.
void Text::SetColour(const Colour& colour) {
    if (colour == colour_)
        return;
    colour_ = colour;
    settings_.colour = colour;
    dirty_ = true; // the geometry stays; only colours outside tags change
}

void Text::SetFont(std::string family) {
    if (family == settings_.fontFamily)
        return;
    settings_.fontFamily = std::move(family);
    Changed();
}

void Text::SetFontSize(int size) {
    if (size == settings_.fontSize || size <= 0)
        return;
    settings_.fontSize = size;
    Changed();
}

// When switching off, Layout() has to run while autoSize is still set, or it would return the
// configured size instead of the one found. That call also refreshes layout_, which is read right
// after it.
void Text::SetAutoSize(bool autoSize) {
    if (autoSize == settings_.autoSize)
        return;
    // Switching automatic sizing off keeps the size it found.
    if (!autoSize && Layout().fontSize > 0)
        settings_.fontSize = layout_.fontSize;
    settings_.autoSize = autoSize;
    Changed();
}

void Text::SetFontSizeRange(int min, int max) {
    // A range that breaks 0 < min <= max is ignored and the old one stays, the same rule that
    // loading checks.
    if (min <= 0 || max < min)
        return;
    settings_.minFontSize = min;
    settings_.maxFontSize = max;
    Changed();
}

void Text::SetStyle(int style) {
    if (style == settings_.style)
        return;
    settings_.style = style;
    Changed();
}

void Text::SetAlignment(HorizontalAlignment horizontal, VerticalAlignment vertical) {
    settings_.horizontalAlignment = horizontal;
    settings_.verticalAlignment = vertical;
    // The measured sizes stay valid and the rectangle is not told; only the drawn layout is
    // rebuilt.
    dirty_ = true;
}

void Text::SetWordWrap(bool wrap) {
    if (wrap == settings_.wordWrap)
        return;
    settings_.wordWrap = wrap;
    Changed();
}

void Text::SetLineSpacing(float spacing) {
    if (spacing == settings_.lineSpacing || spacing <= 0)
        return;
    settings_.lineSpacing = spacing;
    Changed();
}

void Text::SetRichText(bool rich) {
    if (rich == settings_.richText)
        return;
    settings_.richText = rich;
    Changed();
}

const TextLayout& Text::Layout() {
    return MutableLayout();
}

TextLayout& Text::MutableLayout() {
    Vec2 size{0, 0};
    if (auto* rect = Rect())
        size = rect->LocalRect().Size();
    // The cached layout holds for one exact box size, so a resized rectangle causes a new layout
    // without any setter being called.
    if (!dirty_ && size.x == laidWidth_ && size.y == laidHeight_)
        return layout_;
    // Cleared before the attempt, so a font that fails is not tried again on each call. The empty
    // layout stays until a setter marks it stale or the box changes size.
    dirty_ = false;
    laidWidth_ = size.x;
    laidHeight_ = size.y;
    settings_.colour = colour_;
    try {
        SharedLayouter().LayOut(text_, settings_, size.x, size.y, layout_);
        failed_ = false;
    } catch (const FontError& e) {
        failed_ = true;
        layout_ = TextLayout{};
        // Keyed by font family, so texts that lack the same font share one message.
        Log::Once("gui-font:" + settings_.fontFamily,
                  "text '" + (GetObject() ? GetObject()->Path() : std::string()) +
                      "' cannot be drawn: " + e.what());
    }
    return layout_;
}

int Text::FittingFontSize(std::string_view sample) {
    Vec2 size{0, 0};
    if (auto* rect = Rect())
        size = rect->LocalRect().Size();
    // Works on copies, so trying a sample leaves the text's own settings and cached layouts
    // untouched.
    TextSettings fitting = settings_;
    fitting.autoSize = true;
    TextLayout scratch;
    try {
        SharedLayouter().LayOut(sample, fitting, size.x, size.y, scratch);
    } catch (const FontError&) {
        return settings_.fontSize; // the text's own layout reports the missing font
    }
    return scratch.fontSize;
}

// Edits the cached layout directly and changes no setting. The next rebuild, after a new text,
// colour, alignment or box size, starts from the settings again, so callers must then repeat their
// edits.
bool Text::SetCharacterColour(int index, const Colour& colour) {
    return MutableLayout().SetCharacterColour(index, colour);
}

bool Text::SetCharacterVisible(int index, bool visible) {
    return MutableLayout().SetCharacterVisible(index, visible);
}

LayoutSizes Text::GetLayoutSizes(int axis) {
    Vec2 size{0, 0};
    if (auto* rect = Rect())
        size = rect->LocalRect().Size();
    // Only the height depends on the box width, through wrapping. If the box narrows from 200 to
    // 150, axis 0 still answers from the cache while axis 1 measures again.
    if (measureDirty_ || (axis == 1 && size.x != measuredWidth_)) {
        measureDirty_ = false;
        measuredWidth_ = size.x;
        // Measured without automatic sizing, at the size the text is set to: a text that sizes
        // itself to its box cannot also size its box.
        TextSettings measuring = settings_;
        measuring.autoSize = false;
        try {
            // The height is left unlimited, so the preferred height comes from the text and not
            // from the present box.
            SharedLayouter().LayOut(text_, measuring, size.x, std::numeric_limits<float>::max(),
                                    measure_);
        } catch (const FontError&) {
            measure_ = TextLayout{};
        }
    }
    LayoutSizes sizes;
    sizes.min = 0;
    sizes.preferred = axis == 0 ? measure_.preferredWidth : measure_.preferredHeight;
    return sizes;
}

} // namespace corvane
