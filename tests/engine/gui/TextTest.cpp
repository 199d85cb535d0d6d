/*
 * Checks text sizing, glyph colours, box fitting and template loading against real layouts. Text
 * sits in a rectangle of known size, and reading the layout or the font size used brings it up to
 * date with the current text, settings and rectangle. Layout groups and size fitters are
 * different: their results are read only after the canvas has flushed its layout. Sizes are mostly
 * compared with each other or with bounds, so the tests don't depend on exact font metrics.
 */
#include "GuiTestSupport.h"

#include "engine/core/Template.h"
#include "engine/gui/LayoutGroup.h"
#include "engine/gui/Text.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

// Long enough to wrap in the rectangles used here, so its height depends on both the font size and
// the width.
const char* const LOREM =
    "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt "
    "ut labore et dolore magna aliqua. Ut enim ad minim veniam, quis nostrud exercitation "
    "ullamco laboris nisi.";

class TextTest : public GuiTest {
protected:
    // Both anchors sit on the parent's lower-left corner, so the size passed in is the exact
    // rectangle and doesn't change with the parent, unless a layout group takes control of it.
    Text* AddText(Object* parent, Vec2 size, const std::string& text) {
        Object* o = AddRect(parent, "Text", {{0, 0}, {0, 0}, {0, 0}, {100, 100}, size});
        auto* t = o->AddComponent<Text>();
        t->SetText(text);
        return t;
    }
};

TEST_F(TextTest, AutomaticSizingPicksTheLargestSizeThatFitsTheRectangle) {
    Text* text = AddText(root, {1200, 200}, LOREM);
    text->SetFontSizeRange(10, 120);
    text->SetAutoSize(true);
    int size = text->FontSizeUsed();
    // Being strictly inside the range shows that the size came from fitting and not from stopping
    // at either limit.
    EXPECT_GT(size, 10);
    EXPECT_LT(size, 120);
    EXPECT_TRUE(text->Layout().fits);
    EXPECT_LE(text->Layout().preferredHeight, 200);

    // The rectangle growing is seen by the next layout, with no call but reading it.
    RectOf(text->GetObject())->SetSizeDelta({1200, 400});
    int larger = text->FontSizeUsed();
    EXPECT_GT(larger, size);

    // Turning automatic sizing off keeps the size found, as the dialogue font sizing relies on.
    text->SetAutoSize(false);
    EXPECT_EQ(text->FontSize(), larger);
    text->SetText("short");
    // The short text would have room for a larger size, so an unchanged size shows that fitting is
    // really off.
    EXPECT_EQ(text->FontSizeUsed(), larger);
}

TEST_F(TextTest, TheFittingSizeOfASampleIsWhatAutomaticSizingFindsForItAndChangesNothing) {
    // Serves as the yardstick: it has the same rectangle and size range as the second text, so
    // both must arrive at the same size for the sample.
    Text* sized = AddText(root, {1200, 200}, LOREM);
    sized->SetFontSizeRange(10, 120);
    sized->SetAutoSize(true);
    Text* text = AddText(root, {1200, 200}, "short");
    text->SetFontSizeRange(10, 120);
    text->SetFontSize(30);
    EXPECT_EQ(text->FittingFontSize(LOREM), sized->FontSizeUsed());
    // Guards against a query that merely returns the font size currently set.
    EXPECT_NE(text->FittingFontSize(LOREM), 30);
    EXPECT_EQ(text->GetText(), "short");
    EXPECT_FALSE(text->AutoSize());
    EXPECT_EQ(text->FontSizeUsed(), 30);
    // A smaller rectangle fits a smaller size, at once.
    RectOf(text->GetObject())->SetSizeDelta({600, 100});
    EXPECT_LT(text->FittingFontSize(LOREM), sized->FontSizeUsed());
}

TEST_F(TextTest, AutomaticSizingFallsBackToTheMinimumWhenNothingFits) {
    Text* text = AddText(root, {50, 10}, LOREM);
    text->SetFontSizeRange(12, 40);
    text->SetAutoSize(true);
    EXPECT_EQ(text->FontSizeUsed(), 12);
    // The minimum is used even though the text overflows at that size, and this flag is how a
    // caller can tell.
    EXPECT_FALSE(text->Layout().fits);
}

TEST_F(TextTest, CharactersCanBeRecolouredAndHiddenBetweenLayouts) {
    Text* text = AddText(root, {800, 100}, "<b>Hi</b> there");
    text->SetColour({1, 1, 1, 1});
    // Tags don't count as characters, so "Hi there" has 8 and index 2 is the space.
    ASSERT_EQ(text->CharacterCount(), 8);
    // Taken before the recolouring, so an equal value afterwards proves that the quads were
    // changed in place and not laid out again.
    uint64_t generation = text->Layout().Generation();
    EXPECT_TRUE(text->SetCharacterColour(0, {1, 0, 0, 1}));
    EXPECT_FALSE(text->SetCharacterColour(2, {1, 0, 0, 1})) << "a space has no glyph";
    EXPECT_FALSE(text->SetCharacterColour(99, {1, 0, 0, 1}));
    text->PushColours();
    EXPECT_EQ(text->Layout().Generation(), generation) << "recolouring lays nothing out";
    EXPECT_EQ(text->Layout().quads[0].corners[2], (Colour{1, 0, 0, 1}));
    EXPECT_NE(text->Layout().quads[0].key.fontPath, text->Layout().quads[3].key.fontPath)
        << "the bold letters come from the bold face";
    text->SetText("Other");
    // Colours set on single characters belong to the old layout. New text starts again from the
    // text's own colour, white here.
    EXPECT_EQ(text->Layout().quads[0].corners[0], (Colour{1, 1, 1, 1}));
}

TEST_F(TextTest, ASizeFitterGrowsABoxWithItsText) {
    Object* box = AddRect(root, "Tooltip", {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {300, 10}});
    auto* group = box->AddComponent<VerticalLayoutGroup>();
    group->SetPadding({10, 10, 10, 10});
    // The group sets the child's width and height itself, which is why the text below can be added
    // with a size of zero.
    group->SetChildControl(true, true);
    box->AddComponent<ContentSizeFitter>()->SetFit(ContentSizeFitter::FitMode::Unconstrained,
                                                   ContentSizeFitter::FitMode::PreferredSize);
    Text* text = AddText(box, {0, 0}, "One line");
    text->SetFontSize(20);
    // The fitter's height is only read after a flush, and each text change needs another one.
    canvas->FlushLayout();
    float oneLine = RectOf(box)->WorldRect().height;
    EXPECT_GT(oneLine, 20);
    // The width is unconstrained and stays at 300, less 10 of padding on either side.
    EXPECT_EQ(RectOf(text->GetObject())->WorldRect().width, 280);

    text->SetText(LOREM);
    canvas->FlushLayout();
    float grown = RectOf(box)->WorldRect().height;
    EXPECT_GT(grown, oneLine * 3) << "the text wraps at the box's inner width";
    // The 20 is the top and bottom padding together.
    EXPECT_NEAR(grown, text->Layout().preferredHeight + 20, 0.5f);
}

TEST_F(TextTest, AnUnknownFontInATemplateIsAContentErrorAtTheFontField) {
    nlohmann::json doc = R"({"name": "Label", "components": [
        {"type": "RectTransform"},
        {"type": "Text", "text": "x", "font": "No Such Family Corvane"}]})"_json;
    try {
        Instantiate(scene, doc, "gui/label.json", root);
        FAIL() << "no error";
    } catch (const ContentError& e) {
        EXPECT_EQ(e.file, "gui/label.json");
        // The place is a path into the JSON with indexes from zero, so 1 is the Text component and
        // not the RectTransform before it.
        EXPECT_EQ(e.place, "/components/1/font");
        EXPECT_NE(std::string(e.what()).find("No Such Family Corvane"), std::string::npos);
    }
}

TEST_F(TextTest, TextFieldsLoadFromATemplate) {
    nlohmann::json doc = R"({"name": "Label", "components": [
        {"type": "RectTransform", "sizeDelta": [400, 60]},
        {"type": "Text", "text": "<i>Hello</i>", "fontSize": 24, "style": 1, "alignment": 1,
         "verticalAlignment": 1, "colour": "#336699", "wordWrap": false, "lineSpacing": 1.2}]})"_json;
    Object* o = Instantiate(scene, doc, "gui/label.json", root);
    auto* text = o->GetComponent<Text>();
    EXPECT_EQ(text->GetText(), "<i>Hello</i>");
    EXPECT_EQ(text->FontSizeUsed(), 24);
    // The template gives enums as numbers, so reordering the enumerators would change what
    // existing templates mean.
    EXPECT_EQ(text->Alignment(), HorizontalAlignment::Centre);
    EXPECT_NE(text->Layout().quads[0].key.fontPath.find("BoldOblique"), std::string::npos)
        << "italic tags on a bold text: " << text->Layout().quads[0].key.fontPath;
    // The last pair of hex digits is blue: 0x99 is 153, and 153 / 255 = 0.6.
    EXPECT_NEAR(text->Layout().quads[0].corners[0].b, 0x99 / 255.0f, 1e-6);
}

} // namespace
