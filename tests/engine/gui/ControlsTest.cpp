/*
 * Checks Slider, ScrollView with its Scrollbar, and Dropdown, both through their setters and
 * through pointer input on a canvas. Controls are built by hand or from JSON templates, laid out
 * by stepping the scene a frame, then clicked, dragged or scrolled at canvas positions. Results
 * are read from values, world rectangles and the calls that listeners received. Positions count
 * upwards from the bottom left, so the top of a rectangle is its largest y. References between
 * parts are bound after the fields are loaded, so the fixtures without a template do that step
 * themselves.
 */
#include "GuiTestSupport.h"

#include "engine/core/Template.h"
#include "engine/gui/Dropdown.h"
#include "engine/gui/LayoutGroup.h"
#include "engine/gui/ScrollView.h"
#include "engine/gui/Slider.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

// Anchors at the parent's opposite corners and no extra size: the rectangle fills its parent and
// follows it.
const RectSpec STRETCH{{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}};

class ControlsTest : public GuiTest {
protected:
    // Advances one sixtieth of a second, which gives layout and components their turn before
    // positions are checked.
    void Frame() { scene.Step(1.0 / 60); }
};

TEST_F(ControlsTest, SliderKeepsItsValueInRangeAndTellsListenersOfChanges) {
    Object* o = AddImage(root, "Slider", {{0, 0}, {0, 0}, {0, 0}, {100, 100}, {200, 20}});
    auto* slider = o->AddComponent<Slider>();
    std::vector<float> seen;
    slider->onValueChanged.AddListener([&](float v) { seen.push_back(v); });
    // Makes no call, since the starting value already lies within 0 to 10; the list below starts
    // with 4.4.
    slider->SetRange(0, 10);
    slider->SetValue(4.4f);
    slider->SetValue(4.4f); // unchanged: no call
    // Held at the maximum, so listeners hear 10 and not 25.
    slider->SetValue(25);
    slider->SetValueWithoutNotify(3);
    EXPECT_EQ(seen, (std::vector<float>{4.4f, 10}));
    EXPECT_FLOAT_EQ(slider->NormalizedValue(), 0.3f);
    slider->SetWholeNumbers(true);
    // 6.6 is rounded to 7, which is then outside the range of 0 to 5 set below and drops to 5.
    slider->SetValue(6.6f);
    EXPECT_FLOAT_EQ(slider->Value(), 7);
    slider->SetRange(0, 5); // shrinking the range brings the value in, and says so
    EXPECT_FLOAT_EQ(seen.back(), 5);
}

TEST_F(ControlsTest, SliderFollowsThePointerAndMovesItsFillAndHandle) {
    Object* o = AddRect(root, "Slider", {{0, 0}, {0, 0}, {0, 0}, {100, 100}, {200, 20}});
    Object* area = AddRect(o, "Fill Area", STRETCH);
    Object* fill = AddImage(area, "Fill", STRETCH);
    Object* handle = AddImage(area, "Handle", {{0, 0}, {0, 1}, {0.5f, 0.5f}, {0, 0}, {10, 0}});
    auto* slider = o->AddComponent<Slider>();
    slider->SetTargetGraphic(handle->GetComponent<Image>());
    Frame();
    // Without references the slider's own rectangle is the track.
    ClickAt({150, 110});
    // The track runs from x = 100 to 300, so a click at 150 gives (150 - 100) / 200 = 0.25 in the
    // range of 0 to 1.
    EXPECT_NEAR(slider->Value(), 0.25f, 1e-5);
    (void)fill;

    // With them the fill stretches to the value and the handle sits on it.
    nlohmann::json doc = R"({"name": "S2", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
         "anchoredPosition": [100, 300], "sizeDelta": [200, 20]},
        {"type": "Slider", "minValue": 0, "maxValue": 100, "value": 50, "wholeNumbers": true,
         "fillRect": "Area/Fill", "handleRect": "Area/Handle", "direction": 1}],
      "children": [{"name": "Area", "components": [
          {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
          {"type": "Image"}],
        "children": [
          {"name": "Fill", "components": [{"type": "RectTransform", "sizeDelta": [0, 0]}, {"type": "Image"}]},
          {"name": "Handle", "components": [{"type": "RectTransform", "sizeDelta": [10, 0]}, {"type": "Image"}]}]}]})"_json;
    // Created under root, so that the slider lies on the canvas and receives its pointer input.
    Object* s2 = Instantiate(scene, doc, "slider.json", root);
    auto* slider2 = s2->GetComponent<Slider>();
    EXPECT_FLOAT_EQ(slider2->Value(), 50);
    // At 50 of 100 the fill covers half the track. In this direction it grows from the right end,
    // so it spans x = 200 to 300.
    ExpectRect(RectOf(s2->Find("Area/Fill"))->WorldRect(), {200, 300, 100, 20});
    EXPECT_FLOAT_EQ(RectOf(s2->Find("Area/Handle"))->WorldRect().Centre().x, 200);
    Frame();
    // Right to left: pressing near the left end gives a value near the maximum, dragging
    // follows.
    PointAt({120, 310}, true);
    // The value is measured from the right end: (300 - 120) / 200 = 0.9, so 90. Dragging to 250
    // gives 50 / 200, so 25, and the fill is then 50 wide, from 250 to 300.
    EXPECT_FLOAT_EQ(slider2->Value(), 90);
    PointAt({250, 310});
    EXPECT_FLOAT_EQ(slider2->Value(), 25);
    PointAt({250, 310}, false, true);
    ExpectRect(RectOf(s2->Find("Area/Fill"))->WorldRect(), {250, 300, 50, 20});
}

// Builds a scroll view by hand, and loads its references through the same two phases as a
// template: Fields collects them as pending, then each is bound to the object at its path.
class ScrollTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        // A 200 x 100 window on a 200 x 400 column of ten rows, with a vertical bar.
        Object* view = AddImage(root, "Scroll", {{0, 0}, {0, 0}, {0, 0}, {100, 100}, {200, 100}});
        Object* viewport = AddRect(view, "Viewport", STRETCH);
        // Anchored to the top edge of the viewport with its pivot at the top left, so the content
        // grows downwards as it gets taller.
        Object* content = AddRect(viewport, "Content", {{0, 1}, {1, 1}, {0, 1}, {0, 0}, {0, 0}});
        auto* column = content->AddComponent<VerticalLayoutGroup>();
        column->SetChildControl(true, true);
        // The height follows the rows' preferred sizes, 10 × 40 = 400, while the width stays with
        // the anchors.
        content->AddComponent<ContentSizeFitter>()->SetFit(
            ContentSizeFitter::FitMode::Unconstrained, ContentSizeFitter::FitMode::PreferredSize);
        for (int i = 0; i < 10; ++i)
            AddImage(content, "Row" + std::to_string(i), {})
                ->AddComponent<LayoutElement>()
                ->preferredHeight = 40;
        // Ten wide along the right edge of the view, so it covers x = 290 to 300, where the drag
        // test presses.
        Object* barObject = AddImage(view, "Bar", {{1, 0}, {1, 1}, {1, 0.5f}, {0, 0}, {10, 0}});
        Object* handle = AddImage(barObject, "Handle", STRETCH);
        scroll = view->AddComponent<ScrollView>();
        bar = barObject->AddComponent<Scrollbar>();
        // References as a template would give them.
        nlohmann::json fields = {{"content", "Viewport/Content"},
                                 {"viewport", "Viewport"},
                                 {"verticalScrollbar", "Bar"}};
        // Filled by the visitor while the fields load. The paths are looked up only afterwards,
        // from the object that owns the component, and bind reports whether the object found suits
        // the field.
        std::vector<PendingReference> refs;
        FieldVisitor loader(fields, "scroll", "", view, &refs);
        scroll->Fields(loader);
        for (auto& r : refs)
            ASSERT_TRUE(r.bind(view->Find(r.path)));
        nlohmann::json barFields = {{"handleRect", "Handle"}};
        std::vector<PendingReference> barRefs;
        FieldVisitor barLoader(barFields, "bar", "", barObject, &barRefs);
        bar->Fields(barLoader);
        for (auto& r : barRefs)
            ASSERT_TRUE(r.bind(barObject->Find(r.path)));
        (void)handle;
        // The local variable hides the member of the same name, so the member has to be reached
        // through this.
        this->content = content;
        Frame();
    }
    ScrollView* scroll = nullptr;
    Scrollbar* bar = nullptr;
    Object* content = nullptr;
};

// 400 of content in a window of 100 leaves 300 to travel. Position 1 shows the top and 0 the
// bottom; at 0.5 the content's top is 150 above the window's top at 200. The bar's size is the
// visible share, 100 / 400 = 0.25.
TEST_F(ScrollTest, NormalizedPositionSaysWhichPartShows) {
    EXPECT_FLOAT_EQ(RectOf(content)->WorldRect().height, 400);
    EXPECT_FLOAT_EQ(scroll->VerticalNormalizedPosition(), 1) << "starts at the top";
    scroll->SetVerticalNormalizedPosition(0);
    ExpectRect(RectOf(content)->WorldRect(), {100, 100, 200, 400});
    scroll->SetVerticalNormalizedPosition(0.5f);
    EXPECT_FLOAT_EQ(RectOf(content)->WorldRect().YMax(), 200 + 150);
    EXPECT_FLOAT_EQ(scroll->VerticalNormalizedPosition(), 0.5f);
    EXPECT_FLOAT_EQ(bar->Value(), 0.5f);
    EXPECT_FLOAT_EQ(bar->Size(), 0.25f);
}

TEST_F(ScrollTest, TheWheelScrollsWithinTheEnds) {
    PointerInput input;
    // ProcessPointer takes screen positions, so the canvas point is converted first.
    input.position = canvas->CanvasToScreen({150, 150});
    input.scroll = {0, -1}; // towards the player: further down the content
    canvas->ProcessPointer(input);
    // One wheel step moves 40 units of the 300, which gives about 0.867. The two large steps that
    // follow would run far past the ends and must stop at 1 and 0.
    EXPECT_NEAR(scroll->VerticalNormalizedPosition(), 1 - 40.0f / 300, 1e-5);
    input.scroll = {0, 100};
    canvas->ProcessPointer(input);
    EXPECT_FLOAT_EQ(scroll->VerticalNormalizedPosition(), 1);
    input.scroll = {0, -100};
    canvas->ProcessPointer(input);
    EXPECT_FLOAT_EQ(scroll->VerticalNormalizedPosition(), 0);
}

TEST_F(ScrollTest, DraggingTheBarScrollsTheContentAndRowsOutsideDoNotCatch) {
    // The handle is a quarter of the 100 high bar, at the top. Drag it down by 75: the end.
    PointAt({295, 190}, true);
    PointAt({295, 150});
    PointAt({295, 115});
    PointAt({295, 115}, false, true);
    EXPECT_NEAR(scroll->VerticalNormalizedPosition(), 0, 1e-4);
    // At the end the content's bottom sits at y = 100: Row9 covers 100 to 140 and Row8 140 to 180.
    // At y = 210 Row7 would lie under the pointer, but the window ends at 200.
    EXPECT_EQ(canvas->Raycast({150, 150})->Name(), "Row8");
    EXPECT_EQ(canvas->Raycast({150, 210}), nullptr) << "clipped rows catch nothing";
    // Shrinking the content below the viewport puts it back at the top.
    for (int i = 9; i >= 2; --i)
        Object::DestroyImmediate(content->Find("Row" + std::to_string(i)));
    // Two rows remain, 80 high in a window of 100, and the content needs a frame of layout before
    // its top can be checked.
    Frame();
    EXPECT_FLOAT_EQ(RectOf(content)->WorldRect().YMax(), 200);
}

// Follows the value and the caption together: a change through SetValue tells the listeners, while
// adding options, repeating a value or SetValueWithoutNotify does not. The caption must be right
// in the silent cases as well.
TEST_F(ControlsTest, DropdownOptionsValueAndListeners) {
    Object* o = AddImage(root, "Dropdown", {});
    Object* caption = AddRect(o, "Label", STRETCH);
    auto* label = caption->AddComponent<Text>();
    auto* dropdown = o->AddComponent<Dropdown>();
    nlohmann::json fields = {{"captionText", "Label"}};
    std::vector<PendingReference> refs;
    FieldVisitor loader(fields, "dd", "", o, &refs);
    dropdown->Fields(loader);
    ASSERT_TRUE(refs[0].bind(o->Find("Label")));

    std::vector<int> seen;
    dropdown->onValueChanged.AddListener([&](int v) { seen.push_back(v); });
    dropdown->AddOptions(std::vector<std::string>{"Normal", "Fast"});
    EXPECT_EQ(label->GetText(), "Normal");
    dropdown->SetValue(1);
    dropdown->SetValue(1);
    // With two options the last index is 1, which is already chosen, so the listener list keeps
    // its single entry.
    dropdown->SetValue(7); // clamped to the last option: unchanged
    dropdown->SetValueWithoutNotify(0);
    EXPECT_EQ(seen, (std::vector<int>{1}));
    EXPECT_EQ(label->GetText(), "Normal");
    dropdown->ClearOptions();
    EXPECT_EQ(label->GetText(), "");
}

TEST_F(ControlsTest, DropdownListOpensFromItsTemplateAndChoosesAnOption) {
    // The caption's pivot is its top left corner at (100, 600), so it covers y = 560 to 600. The
    // list template is inactive, hangs from the caption's bottom edge and is 120 high, enough for
    // three items of 40.
    nlohmann::json doc = R"({"name": "Dropdown", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 1],
         "anchoredPosition": [100, 600], "sizeDelta": [300, 40]},
        {"type": "Image"},
        {"type": "Dropdown", "captionText": "Label", "template": "Template",
         "itemText": "Template/Item/Text", "itemCheckmark": "Template/Item/Check",
         "options": [{"text": "Fullscreen"}, {"text": "Windowed"}, {"text": "Borderless"}]}],
      "children": [
        {"name": "Label", "components": [
          {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
          {"type": "Text"}]},
        {"name": "Template", "active": false, "components": [
          {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 1],
           "sizeDelta": [0, 120]},
          {"type": "Image"},
          {"type": "VerticalLayoutGroup", "childControlWidth": true, "childControlHeight": true}],
         "children": [
          {"name": "Item", "components": [
             {"type": "RectTransform"}, {"type": "Image"},
             {"type": "LayoutElement", "preferredHeight": 40, "flexibleHeight": 0}],
           "children": [
             {"name": "Text", "components": [
                {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                {"type": "Text"}]},
             {"name": "Check", "components": [
                {"type": "RectTransform", "sizeDelta": [20, 20]},
                {"type": "Image", "raycastTarget": false}]}]}]}]})"_json;
    Object* o = Instantiate(scene, doc, "dropdown.json", root);
    auto* dropdown = o->GetComponent<Dropdown>();
    std::vector<int> seen;
    dropdown->onValueChanged.AddListener([&](int v) { seen.push_back(v); });
    Frame();
    EXPECT_EQ(o->Find("Label")->GetComponent<Text>()->GetText(), "Fullscreen");

    ClickAt({250, 580}); // on the caption: opens the list under it
    ASSERT_TRUE(dropdown->IsExpanded());
    Object* list = dropdown->List();
    EXPECT_EQ(list->Parent(), root) << "drawn over everything on the canvas";
    // The list takes the template's place below the caption: its top is at 560 and its bottom at
    // 560 - 120 = 440.
    ExpectRect(RectOf(list)->WorldRect(), {100, 440, 300, 120});
    // One child for each option; the prototype "Item" does not remain as a fourth.
    ASSERT_EQ(list->ChildCount(), 3u);
    Object* second = list->Child(1);
    EXPECT_EQ(second->Find("Text")->GetComponent<Text>()->GetText(), "Windowed");
    EXPECT_TRUE(list->Child(0)->Find("Check")->ActiveSelf());
    EXPECT_FALSE(second->Find("Check")->ActiveSelf());
    // The items were created by the click and no frame has run since, so layout is brought up to
    // date before measuring. The first item covers y = 520 to 560, the second 480 to 520.
    canvas->FlushLayout();
    ExpectRect(RectOf(second)->WorldRect(), {100, 480, 300, 40});

    ClickAt({250, 500}); // the second item
    EXPECT_EQ(seen, (std::vector<int>{1}));
    EXPECT_FALSE(dropdown->IsExpanded());
    Frame();
    EXPECT_EQ(o->Find("Label")->GetComponent<Text>()->GetText(), "Windowed");

    ClickAt({250, 580});
    ASSERT_TRUE(dropdown->IsExpanded());
    // Far from both the caption and the list, so the click can only dismiss; the listener's record
    // must stay as it was.
    ClickAt({1500, 100}); // outside: closes without choosing
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_EQ(seen, (std::vector<int>{1}));
    Frame();
    // The open list was a child of root, so a count of 1 means that only the dropdown itself
    // remains.
    EXPECT_EQ(root->ChildCount(), 1u) << "the list and its blocker are gone";
}

} // namespace
