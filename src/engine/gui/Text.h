#pragma once
// A text element: rich text (bold, italic and colour tags) laid out in its rectangle with the
// text module, at a fixed font size or, with autoSize, at the largest size between minFontSize
// and maxFontSize at which it fits. The layout is made when it is first needed after a change
// (the text, a setting, the colour, or the rectangle's size), so a text set now shows its size
// by the next frame at the latest. Between layouts the owner may recolour, hide and show single
// characters and then PushColours(); the next layout starts again from the tags' colours.
//
// The text reports its laid-out size to the layout: its widest line unwrapped as the preferred
// width, and its height at the rectangle's width as the preferred height, so a size fitter can
// grow a box with its text. A font that cannot be found is a content error when the text comes
// from a template; at run time such a text draws nothing and says so once in the log.

#include "engine/gui/Graphic.h"
#include "engine/gui/LayoutRebuilder.h"
#include "engine/text/TextLayout.h"

#include <string>

namespace corvane {

class Text : public Graphic, public LayoutSource {
public:
    void Fields(FieldVisitor& f) override;

    const std::string& GetText() const { return text_; }
    void SetText(std::string text);
    void SetColour(const Colour& colour) override;

    const std::string& Font() const { return settings_.fontFamily; }
    void SetFont(std::string family);
    int FontSize() const { return settings_.fontSize; }
    void SetFontSize(int size);
    bool AutoSize() const { return settings_.autoSize; }
    void SetAutoSize(bool autoSize);
    int MinFontSize() const { return settings_.minFontSize; }
    int MaxFontSize() const { return settings_.maxFontSize; }
    void SetFontSizeRange(int min, int max);
    int Style() const { return settings_.style; }
    void SetStyle(int style);
    HorizontalAlignment Alignment() const { return settings_.horizontalAlignment; }
    VerticalAlignment GetVerticalAlignment() const { return settings_.verticalAlignment; }
    void SetAlignment(HorizontalAlignment horizontal, VerticalAlignment vertical);
    bool WordWrap() const { return settings_.wordWrap; }
    void SetWordWrap(bool wrap);
    float LineSpacing() const { return settings_.lineSpacing; }
    void SetLineSpacing(float spacing);
    bool RichText() const { return settings_.richText; }
    void SetRichText(bool rich);

    /// The layout for the text as it stands (made now when anything changed).
    const TextLayout& Layout();
    /// The same, for recolouring characters before PushColours().
    TextLayout& MutableLayout();
    /// The font size the layout uses: FontSize(), or the size found under automatic sizing.
    int FontSizeUsed() { return Layout().fontSize; }
    /// The size automatic sizing would find for `sample` in this rectangle, within the font size
    /// range; the text itself and its settings stay as they are.
    int FittingFontSize(std::string_view sample);
    int CharacterCount() { return Layout().CharacterCount(); }
    /// Forwarded to the layout; see TextLayout.
    bool SetCharacterColour(int index, const Colour& colour);
    bool SetCharacterVisible(int index, bool visible);
    void PushColours() { layout_.PushColours(); }
    /// False when the font could not be opened at the last layout (nothing is drawn then).
    bool Drawable() {
        Layout();
        return !failed_;
    }

    LayoutSizes GetLayoutSizes(int axis) override;

private:
    void Changed();

    std::string text_;
    TextSettings settings_;
    TextLayout layout_;
    bool dirty_ = true;
    bool failed_ = false;
    float laidWidth_ = -1, laidHeight_ = -1;
    // The preferred height depends on the width it is measured at; remembered per width.
    TextLayout measure_;
    float measuredWidth_ = -1;
    bool measureDirty_ = true;
};

} // namespace corvane
