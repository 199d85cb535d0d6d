/*
 * Exercises two hover behaviours on small widget trees built from JSON: a button that recolours
 * its label, and a control that shows a tooltip box. The tests move a simulated pointer on and off
 * the control and read the colours, text and active state that result. The tooltip tests also step
 * the scene, because the box takes its final size only when a frame has run.
 */
#include "game/support/WidgetTestSupport.h"

#include "engine/core/Template.h"
#include "engine/gui/LayoutGroup.h"
#include "engine/gui/Text.h"
#include "game/gui/ShowTooltipOnMouseOver.h"
#include "game/gui/TextButton.h"

using namespace corvane;
using namespace corvane::game;
using namespace corvane::game::testing;

namespace {

// YELLOW equals the overColour in the option's JSON and RED the label's own colour. BLUE appears
// nowhere in the JSON, so it can only come from the test.
const Colour RED{1, 0, 0, 1}, BLUE{0, 0, 1, 1}, YELLOW{1, 1, 0, 1};

TEST_F(WidgetTest, ATextButtonReturnsToTheLabelColourItHadWhenCreated) {
    // The authored outColour is green and the label is red, so the check on outColour can tell
    // which of the two won. The label has raycastTarget off, which leaves the pointer to the
    // option's own Image.
    Object* option = Instantiate(scene, R"({
      "name": "Option",
      "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0],
         "anchoredPosition": [500, 500], "sizeDelta": [300, 60]},
        {"type": "Image"}, {"type": "Button"},
        {"type": "TextButton", "button": ".", "textModule": "Label",
         "overColour": [1, 1, 0, 1], "outColour": [0, 1, 0, 1]}
      ],
      "children": [{"name": "Label", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
        {"type": "Text", "text": "Ask about the key", "colour": [1, 0, 0, 1], "raycastTarget": false}]}]
    })"_json,
                                 "option.json", root);
    auto* button = option->GetComponent<TextButton>();
    Text* label = option->Find("Label")->GetComponent<Text>();
    EXPECT_EQ(button->outColour, RED) << "the authored colour gives way to the label's";

    // Recolouring the label after creation shows when the colour is captured: leaving the button
    // brings back RED, not BLUE, so it is neither read again on entry nor updated by SetColour.
    label->SetColour(BLUE);
    PointAt({500, 500});
    EXPECT_EQ(label->GetColour(), YELLOW);
    PointAt({1500, 900});
    EXPECT_EQ(label->GetColour(), RED);
}

// Builds a control and its tooltip as siblings, which is why the component's references start with
// "../". The tooltip begins inactive, so its references have to resolve to an object that is
// switched off.
class TooltipTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        Object* panel = Instantiate(scene, R"({
          "name": "Panel",
          "components": [
            {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}
          ],
          "children": [
            {"name": "Control", "components": [
              {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0],
               "anchoredPosition": [500, 500], "sizeDelta": [200, 100]},
              {"type": "Image"},
              {"type": "ShowTooltipOnMouseOver", "tooltip": "../Tooltip",
               "textModule": "../Tooltip/Label"}]},
            {"name": "Tooltip", "active": false, "components": [
              {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0.5, 1],
               "anchoredPosition": [1200, 900], "sizeDelta": [320, 40]},
              {"type": "Image", "raycastTarget": false},
              {"type": "VerticalLayoutGroup",
               "padding": {"left": 10, "right": 10, "top": 10, "bottom": 10},
               "childControlWidth": true, "childControlHeight": true},
              {"type": "ContentSizeFitter", "verticalFit": 2}],
             "children": [{"name": "Label", "components": [
               {"type": "RectTransform"},
               {"type": "Text", "fontSize": 24, "wordWrap": true, "raycastTarget": false}]}]}
          ]})"_json,
                                    "tooltip.json", root);
        control = panel->Find("Control");
        box = panel->Find("Tooltip");
        tooltip = control->GetComponent<ShowTooltipOnMouseOver>();
        // Set on the component and not on the label, so the label can show this text only if
        // hovering copies it there. It is long enough to wrap in a box 320 wide with 10 of padding
        // on each side, and it also holds a line break.
        tooltip->message = "A brass key, worn smooth, found under the loose board by the study "
                           "window.\nIt opens something small.";
    }
    float BoxHeight() const { return RectOf(box)->WorldRect().height; }

    Object* control = nullptr;
    Object* box = nullptr;
    ShowTooltipOnMouseOver* tooltip = nullptr;
};

TEST_F(TooltipTest, TheTooltipShowsItsMessageWhileThePointerRestsOnTheControl) {
    // No pointer has moved yet, so this frame alone must fill in rect. The next test covers the
    // other order, with the pointer arriving first.
    scene.Step(1.0 / 60);
    ASSERT_TRUE(tooltip->rect) << "found in the tooltip when it first runs, though inactive";
    PointAt({500, 500});
    EXPECT_TRUE(box->ActiveSelf());
    EXPECT_EQ(box->Find("Label")->GetComponent<Text>()->GetText(), tooltip->message);
    PointAt({1500, 100});
    EXPECT_FALSE(box->ActiveSelf());
}

TEST_F(TooltipTest, ALongMessageGrowsTheBoxOnTheFirstFrameAfterItIsShown) {
    PointAt({500, 500});
    ASSERT_TRUE(tooltip->rect) << "found when the pointer came before the first frame";
    EXPECT_FLOAT_EQ(tooltip->rect->Spacing(), 0.1f);
    scene.Step(1.0 / 60);
    EXPECT_FLOAT_EQ(tooltip->rect->Spacing(), 0) << "the spacing is nudged for one frame only";
    // The limit is 72, well above the authored height of 40. Less 20 of padding, 52 remains, which
    // is more than two lines at font size 24.
    EXPECT_GT(BoxHeight(), 3 * 24) << "several lines of text and the padding";
}

} // namespace
