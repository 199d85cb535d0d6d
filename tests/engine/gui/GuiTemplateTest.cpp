/*
 * Loads GUI components from JSON templates through Instantiate and checks what reaches the scene.
 * One test loads a valid panel, compares its rectangles and fields, then dumps it and loads the
 * dump again. A parameterised test feeds in one malformed field at a time and expects a
 * ContentError that carries the file and the JSON path of the fault, with nothing left under the
 * parent.
 */
#include "GuiTestSupport.h"

#include "engine/core/Template.h"
#include "engine/gui/AlphaGroup.h"
#include "engine/gui/Button.h"

using namespace corvane;
using namespace corvane::testing;
using nlohmann::json;

namespace {

// Wraps a component list in an object template; the list is taken by value so that it can be moved
// in.
json Panel(json components) {
    return json{{"name", "Panel"}, {"components", std::move(components)}};
}

TEST_F(GuiTest, ToolkitComponentsLoadFromTemplates) {
    json doc = R"({
      "name": "Panel",
      "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0],
         "anchoredPosition": [0, 20], "sizeDelta": [-100, 200]},
        {"type": "Image", "sprite": "Gui/Box", "colour": "#FF000080", "fillAmount": 0.25,
         "fillMethod": 2, "fillOrigin": 3, "raycastTarget": false},
        {"type": "AlphaGroup", "alpha": 0.5, "interactable": false},
        {"type": "Button", "transition": 2,
         "spriteState": {"highlightedSprite": "Gui/BoxLit"}, "targetGraphic": "."}
      ],
      "children": [
        {"name": "Inset", "components": [
          {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
           "offsetMin": [10, 10], "offsetMax": [-10, -10]}]}
      ]
    })"_json;
    Object* panel = Instantiate(scene, doc, "panel.json", root);
    // The x anchors span the canvas, so the width is 1920 - 100 = 1820, and the centred pivot
    // leaves 50 on either side. Inset is drawn in by 10 on its four sides: 1800 by 180.
    ExpectRect(RectOf(panel)->WorldRect(), {50, 20, 1820, 200});
    ExpectRect(RectOf(panel->Find("Inset"))->WorldRect(), {60, 30, 1800, 180});
    auto* image = panel->GetComponent<Image>();
    EXPECT_EQ(image->Sprite().path, "Gui/Box");
    EXPECT_NEAR(image->GetColour().a, 128 / 255.0f, 1e-6);
    EXPECT_EQ(image->GetFillMethod(), Image::FillMethod::Radial360);
    EXPECT_EQ(image->FillOrigin(), 3);
    EXPECT_FALSE(image->RaycastTarget());
    EXPECT_FLOAT_EQ(panel->GetComponent<AlphaGroup>()->Alpha(), 0.5f);
    auto* button = panel->GetComponent<Button>();
    // The path "." names the button's own object, so the image beside it is the target.
    EXPECT_EQ(button->TargetGraphic(), image);
    EXPECT_EQ(button->Sprites().highlightedSprite.path, "Gui/BoxLit");
    // The AlphaGroup on the same object, loaded with interactable false, switches the button off
    // too.
    EXPECT_FALSE(button->IsInteractable());

    // Dumping writes the rectangle as position and size, which load back to the same place.
    json dumped = DumpTemplate(*panel);
    Object* again = Instantiate(scene, dumped, "dump", root);
    ExpectRect(RectOf(again->Find("Inset"))->WorldRect(), {60, 30, 1800, 180});
}

// One faulty component list, a label for messages, and the JSON path that the error must report.
struct BadField {
    const char* what;
    json components;
    const char* place;
};

// Names the case in test listings (gtest would print its bytes).
void PrintTo(const BadField& c, std::ostream* out) {
    *out << c.what;
}

class MalformedGuiFields : public GuiTest, public ::testing::WithParamInterface<BadField> {};

TEST_P(MalformedGuiFields, AreContentErrorsNamingTheFileAndPlace) {
    const BadField& c = GetParam();
    // Panel is the first child of Root, which is why the expected places begin with
    // /children/0/components/0.
    json doc = {{"name", "Root"}, {"children", json::array({Panel(c.components)})}};
    try {
        Instantiate(scene, doc, "gui/bad.json", root);
        // FAIL returns from the test, so the child count below is reached only once an error has
        // been caught.
        FAIL() << c.what << ": no error";
    } catch (const ContentError& e) {
        EXPECT_EQ(e.file, "gui/bad.json") << c.what;
        EXPECT_EQ(e.place, c.place) << c.what << ": " << e.what();
    }
    EXPECT_EQ(root->ChildCount(), 0u) << "a faulty template leaves nothing behind";
}

// A wrong entry in sizeDelta or colour is reported with its index, as in sizeDelta/1 for [10,
// "x"], while an array of the wrong length or a zero in referenceResolution is reported at the
// field itself. Cases are named by index because gtest names cannot hold the spaces in the
// descriptions.
INSTANTIATE_TEST_SUITE_P(
    Gui, MalformedGuiFields,
    ::testing::Values(
        BadField{"anchor with one number", R"([{"type": "RectTransform", "anchorMin": [0]}])"_json,
                 "/children/0/components/0/anchorMin"},
        BadField{"pivot as text", R"([{"type": "RectTransform", "pivot": "centre"}])"_json,
                 "/children/0/components/0/pivot"},
        BadField{"size with a text", R"([{"type": "RectTransform", "sizeDelta": [10, "x"]}])"_json,
                 "/children/0/components/0/sizeDelta/1"},
        BadField{"offset as an object",
                 R"([{"type": "RectTransform", "offsetMax": {"x": 1}}])"_json,
                 "/children/0/components/0/offsetMax"},
        BadField{"colour out of range", R"([{"type": "Image", "colour": [1, 2, 1]}])"_json,
                 "/children/0/components/0/colour/1"},
        BadField{"colour with five hex digits", R"([{"type": "Image", "colour": "#12345"}])"_json,
                 "/children/0/components/0/colour"},
        BadField{"unknown fill method", R"([{"type": "Image", "fillMethod": 7}])"_json,
                 "/children/0/components/0/fillMethod"},
        BadField{"state colour malformed",
                 R"([{"type": "Button", "colours": {"pressedColour": "grey"}}])"_json,
                 "/children/0/components/0/colours/pressedColour"},
        BadField{"misspelt rect field", R"([{"type": "RectTransform", "anchorsMin": [0, 0]}])"_json,
                 "/children/0/components/0/anchorsMin"},
        BadField{"reference resolution zero",
                 R"([{"type": "Canvas", "referenceResolution": [0, 1080]}])"_json,
                 "/children/0/components/0/referenceResolution"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

} // namespace
