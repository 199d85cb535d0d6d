/*
 * Builds small GUI trees under the fixture's canvas, collects them into a DrawList and checks the
 * recorded commands: kinds, rectangles, tints, fills, names and glyphs. Trees are placed in canvas
 * units with y growing upwards, while draw rectangles are measured from the top, so expected
 * values often read 1080 minus a top edge. The fixture keeps one renderer and one list; Draw
 * empties and refills that list, so a reference kept from an earlier Draw shows the newest
 * contents.
 */
#include "GuiTestSupport.h"

#include "engine/gui/AlphaGroup.h"
#include "engine/gui/GuiRenderer.h"
#include "engine/gui/Text.h"
#include "engine/services/Log.h"

using namespace corvane;
using namespace corvane::testing;
using Kind = DrawList::Kind;

namespace {

class GuiRendererTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        scene.Step(1.0 / 60); // the canvas starts running
        // Icons/Key becomes /art/Icons/Key.png, and a path containing Missing gives an empty
        // string, which the renderer takes as not found.
        renderer.SetSpriteResolver([](const std::string& path) {
            return path.find("Missing") == std::string::npos ? "/art/" + path + ".png" : "";
        });
    }
    // Clears the shared list first so that commands do not pile up over calls. A command
    // referenced from one call must not be used after the next.
    const DrawList& Draw() {
        list.Clear();
        renderer.CollectAll(list);
        return list;
    }
    std::vector<Kind> Kinds() {
        std::vector<Kind> kinds;
        for (auto& c : Draw().Commands())
            kinds.push_back(c.kind);
        return kinds;
    }
    GuiRenderer renderer;
    DrawList list;
};

// Back is 100 high from y 200, so its top edge is at 300 and it is drawn at 1080 - 300 = 780.
// Icon's offset counts from Back's corner: top edge 200 + 10 + 50 = 260. Front covers the canvas
// through its anchors alone, with a size of zero.
TEST_F(GuiRendererTest, DrawsInTreeOrderInCanvasUnitsWithYDownwards) {
    Object* back = AddImage(root, "Back", {{0, 0}, {0, 0}, {0, 0}, {100, 200}, {300, 100}});
    back->GetComponent<Image>()->SetColour({0, 0, 1, 1});
    Object* icon = AddImage(back, "Icon", {{0, 0}, {0, 0}, {0, 0}, {10, 10}, {50, 50}});
    icon->GetComponent<Image>()->SetSprite({"Icons/Key"});
    AddImage(root, "Front", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}})
        ->GetComponent<Image>()
        ->SetColour({0, 0, 0, 0.5f});

    const DrawList& d = Draw();
    EXPECT_EQ(d.CanvasWidth(), 1920);
    EXPECT_EQ(d.CanvasHeight(), 1080);
    ASSERT_EQ(d.Commands().size(), 3u);
    EXPECT_EQ(d.Commands()[0].kind, Kind::Solid);
    EXPECT_EQ(d.Commands()[0].rect, (DrawRect{100, 1080 - 300, 300, 100}));
    EXPECT_EQ(d.Commands()[0].style.tint, (Colour{0, 0, 1, 1}));
    EXPECT_EQ(d.Commands()[1].kind, Kind::Sprite);
    EXPECT_EQ(d.Names()[d.Commands()[1].name], "/art/Icons/Key.png");
    EXPECT_EQ(d.Commands()[1].rect, (DrawRect{110, 1080 - 260, 50, 50}));
    EXPECT_EQ(d.Commands()[2].rect, (DrawRect{0, 0, 1920, 1080}));
}

// The image's own 0.8 times 0.5 and 0.5 from the groups gives 0.2, while EffectiveAlpha covers the
// groups alone. With the outer group at zero, this image without a sprite leaves no command.
TEST_F(GuiRendererTest, AlphaGroupsMultiplyAndHideWhatIsBelowThem) {
    Object* outer = AddRect(root, "Outer", {});
    auto* a = outer->AddComponent<AlphaGroup>();
    a->SetAlpha(0.5f);
    Object* inner = AddRect(outer, "Inner", {});
    inner->AddComponent<AlphaGroup>()->SetAlpha(0.5f);
    AddImage(inner, "Image", {})->GetComponent<Image>()->SetColour({1, 1, 1, 0.8f});
    ASSERT_EQ(Draw().Commands().size(), 1u);
    EXPECT_FLOAT_EQ(Draw().Commands()[0].style.tint.a, 0.2f);
    EXPECT_FLOAT_EQ(AlphaGroup::EffectiveAlpha(inner), 0.25f);
    a->SetAlpha(0);
    EXPECT_TRUE(Draw().Commands().empty());
}

TEST_F(GuiRendererTest, FillStateTintAndInactiveObjects) {
    Object* bar = AddImage(root, "Bar", {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {200, 20}});
    auto* image = bar->GetComponent<Image>();
    image->SetFillAmount(1.5f);
    EXPECT_EQ(image->FillAmount(), 1) << "fill amounts are clamped";
    image->SetFillAmount(0.25f);
    // A plain bar shows its fill by shrinking from the origin edge.
    EXPECT_EQ(Draw().Commands()[0].rect, (DrawRect{0, 1060, 50, 20}));
    // A quarter of 200 is 50, so a fill from the right starts at 200 - 50 = 150.
    image->SetFillOrigin(Image::ORIGIN_RIGHT);
    EXPECT_EQ(Draw().Commands()[0].rect, (DrawRect{150, 1060, 50, 20}));
    // A vertical fill takes a quarter of the height, 5 of 20, and at the bottom edge starts at
    // 1080 - 5 = 1075.
    image->SetFillMethod(Image::FillMethod::Vertical);
    image->SetFillOrigin(Image::ORIGIN_BOTTOM);
    EXPECT_EQ(Draw().Commands()[0].rect, (DrawRect{0, 1075, 200, 5}));

    // With a sprite the fill is the renderer's to draw, radial ones included.
    image->SetSprite({"Gauge"});
    image->SetFillMethod(Image::FillMethod::Radial360);
    image->SetFillOrigin(2);
    image->SetFillClockwise(false);
    image->SetStateTint({0.5f, 0.5f, 0.5f, 1});
    // The reference points into the shared list, so the checks on c must precede the next Draw.
    // The rectangle is full size again, as the fill now travels in the style.
    const auto& c = Draw().Commands()[0];
    EXPECT_EQ(c.rect, (DrawRect{0, 1060, 200, 20}));
    EXPECT_EQ(c.style.fillMethod, FillMethod::Radial360);
    EXPECT_FLOAT_EQ(c.style.fillAmount, 0.25f);
    EXPECT_EQ(c.style.fillOrigin, 2);
    EXPECT_FALSE(c.style.fillClockwise);
    EXPECT_EQ(c.style.tint, (Colour{0.5f, 0.5f, 0.5f, 1}));

    bar->SetActive(false);
    EXPECT_TRUE(Draw().Commands().empty());
}

// Viewport spans y 100 to 200 and Item y 250 to 300. Item's Solid is still recorded, between the
// push and the pop of the clip, while After follows the pop and is not clipped.
TEST_F(GuiRendererTest, MasksClipTheirDescendants) {
    Object* viewport = AddRect(root, "Viewport", {{0, 0}, {0, 0}, {0, 0}, {100, 100}, {200, 100}});
    viewport->AddComponent<RectMask>();
    Object* item = AddImage(viewport, "Item", {{0, 0}, {0, 0}, {0, 0}, {0, 150}, {50, 50}});
    AddImage(root, "After", {});
    EXPECT_EQ(Kinds(),
              (std::vector<Kind>{Kind::PushClip, Kind::Solid, Kind::PopClip, Kind::Solid}));
    EXPECT_EQ(Draw().Commands()[0].rect, (DrawRect{100, 880, 200, 100}));
    // Outside the mask the item neither draws visibly nor catches the pointer.
    EXPECT_EQ(canvas->Raycast({120, 270}), nullptr);
    RectOf(item)->SetAnchoredPosition({0, 0});
    EXPECT_EQ(canvas->Raycast({120, 120}), item);
}

// Label's top edge is 500 + 80 = 580, which is 500 from the top of the canvas; the layout's glyph
// offsets are added to that corner.
TEST_F(GuiRendererTest, TextDrawsItsVisibleGlyphsAtTheRectanglesTopLeft) {
    Object* label = AddRect(root, "Label", {{0, 0}, {0, 0}, {0, 0}, {100, 500}, {600, 80}});
    auto* text = label->AddComponent<Text>();
    text->SetText("A <color=#FF0000>B</color>");
    text->SetFontSize(30);
    const DrawList& d = Draw();
    ASSERT_EQ(d.Commands().size(), 1u);
    EXPECT_EQ(d.Commands()[0].kind, Kind::Glyphs);
    ASSERT_EQ(d.Glyphs().size(), 2u) << "the space draws nothing";
    const TextLayout& layout = text->Layout();
    EXPECT_FLOAT_EQ(d.Glyphs()[0].x0, 100 + layout.quads[0].x0);
    EXPECT_FLOAT_EQ(d.Glyphs()[0].y0, 1080 - 580 + layout.quads[0].y0);
    EXPECT_EQ(d.Glyphs()[1].codepoint, U'B');
    EXPECT_EQ(d.Glyphs()[1].corners[0], (Colour{1, 0, 0, 1}));

    text->SetCharacterVisible(0, false);
    text->PushColours();
    EXPECT_EQ(Draw().Glyphs().size(), 1u);
}

TEST_F(GuiRendererTest, AMissingSpriteDrawsNothingAndIsLoggedOnce) {
    // The record of messages already logged outlives a test, so it is emptied first; otherwise an
    // earlier identical message could leave the capture empty.
    Log::ResetOnce();
    LogCapture log;
    AddImage(root, "Broken", {})->GetComponent<Image>()->SetSprite({"Art/Missing"});
    EXPECT_TRUE(Draw().Commands().empty());
    EXPECT_TRUE(Draw().Commands().empty());
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_NE(log.Entries()[0].message.find("Art/Missing"), std::string::npos);
}

// One overlay unit is 1920 / 960 = 2 main units, so Box at (10, 10) sized 100 becomes (20, 20)
// sized 200, with its top at 220. Main is created later yet drawn first, because the overlay has
// the higher sortingOrder.
TEST_F(GuiRendererTest, CanvasesOfOtherScalesAreDrawnInTheFirstOnesUnits) {
    Object* second = scene.CreateObject("Overlay");
    auto* overlay = second->AddComponent<Canvas>();
    overlay->sortingOrder = 1;
    overlay->referenceResolution = {960, 540}; // twice the scale of the main canvas
    AddImage(second, "Box", {{0, 0}, {0, 0}, {0, 0}, {10, 10}, {100, 100}});
    AddImage(root, "Main", {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {10, 10}});
    scene.Step(1.0 / 60);
    const DrawList& d = Draw();
    ASSERT_EQ(d.Commands().size(), 2u);
    EXPECT_EQ(d.Commands()[0].rect, (DrawRect{0, 1070, 10, 10}));
    EXPECT_EQ(d.Commands()[1].rect, (DrawRect{20, 1080 - 220, 200, 200}));
}

} // namespace

// Panel is hidden by its group and Faded by its own zero alpha, so their sprites are recorded as
// Prepare. Face lists three upcoming sprites, but Blank is already showing and gets no Prepare;
// the other two come ahead of Face's own Sprite command.
TEST_F(GuiRendererTest, ImagesNotSeenYetAndUpcomingSpritesAreRecordedToPrepare) {
    Object* hidden = AddRect(root, "Hidden", {});
    hidden->AddComponent<AlphaGroup>()->SetAlpha(0);
    Object* panel = AddImage(hidden, "Panel", {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {400, 200}});
    panel->GetComponent<Image>()->SetSprite({"Panel"});
    Object* label = AddRect(hidden, "Label", {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {400, 50}});
    label->AddComponent<Text>()->SetText("Hidden");
    Object* faded = AddImage(root, "Faded", {{0, 0}, {0, 0}, {0, 0}, {500, 0}, {100, 100}});
    faded->GetComponent<Image>()->SetSprite({"Portrait"});
    faded->GetComponent<Image>()->SetColour({1, 1, 1, 0});
    Object* face = AddImage(root, "Face", {{0, 0}, {0, 0}, {0, 0}, {600, 0}, {100, 100}});
    Image* faceImage = face->GetComponent<Image>();
    faceImage->SetSprite({"Blank"});
    faceImage->SetUpcomingSprites({{"Blink"}, {"Blank"}, {"Talk"}});

    const DrawList& d = Draw();
    std::vector<std::pair<Kind, std::string>> recorded;
    for (const auto& c : d.Commands())
        recorded.emplace_back(c.kind, c.kind == Kind::Glyphs ? "" : d.Names()[c.name]);
    const std::vector<std::pair<Kind, std::string>> expected{
        {Kind::Prepare, "/art/Panel.png"}, {Kind::Prepare, "/art/Portrait.png"},
        {Kind::Prepare, "/art/Blink.png"}, {Kind::Prepare, "/art/Talk.png"},
        {Kind::Sprite, "/art/Blank.png"},
    };
    EXPECT_EQ(recorded, expected) << "no text is drawn under the hidden group";
    EXPECT_EQ(d.Commands()[2].rect, d.Commands()[4].rect) << "upcoming sprites at the image's";

    faceImage->SetUpcomingSprites({});
    // Panel and Label are now drawn, while Faded keeps its own zero alpha and stays a Prepare.
    hidden->GetComponent<AlphaGroup>()->SetAlpha(1);
    EXPECT_EQ(Kinds(),
              (std::vector<Kind>{Kind::Sprite, Kind::Glyphs, Kind::Prepare, Kind::Sprite}));
}
