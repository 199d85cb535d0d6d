/*
 * Checks how anchors, pivot, anchored position and size turn into rectangles, both in canvas units
 * and relative to an element's own pivot. The parameterised cases place one element on two screen
 * sizes, and the other tests cover the canvas scale, nesting and the setters that describe a
 * rectangle by offsets or edge insets. The screen size goes in through a static call and several
 * fields are written directly, so a rectangle read afterwards has to reflect them without being
 * told. The expected numbers rest on a 1920 x 1080 reference resolution and on y pointing up.
 */
#include "GuiTestSupport.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

struct RectCase {
    const char* what;
    Vec2 screen;
    // Written in the order anchor min, anchor max, pivot, anchored position, size delta. A side is
    // the anchor span times the parent's side plus the delta, and the pivot decides which point
    // sits at the anchor: a 100 x 100 box with pivot (0.25, 0.75) centred on (960, 540) starts at
    // (960 - 25, 540 - 75) = (935, 465).
    RectSpec spec;
    // Given as x, y, width, height with the lower-left corner first. The bottom strip expects
    // 359.99964 and not 360 because its anchor is 0.333333, times 1080.
    Rect expected; // world rectangle in canvas units
};

// Names the case in test listings (gtest would print its bytes).
void PrintTo(const RectCase& c, std::ostream* out) {
    *out << c.what;
}

class RectArithmetic : public GuiTest, public ::testing::WithParamInterface<RectCase> {};

TEST_P(RectArithmetic, AnchorsPivotAndSizeGiveTheWorldRectangle) {
    const RectCase& c = GetParam();
    Canvas::SetScreenSize(c.screen);
    Object* o = AddRect(root, "Box", c.spec);
    ExpectRect(RectOf(o)->WorldRect(), c.expected);
}

// The canvas keeps 1920 x 1080 at a 1920 x 1080 screen; at 1280 x 1024 with width matched it is
// 1920 wide and 1536 high, so stretched and top-anchored elements follow the taller canvas.
INSTANTIATE_TEST_SUITE_P(
    TwoScreens, RectArithmetic,
    ::testing::Values(
        RectCase{"centred fixed size", {1920, 1080}, {}, {910, 490, 100, 100}},
        RectCase{"centred fixed size, tall screen", {1280, 1024}, {}, {910, 718, 100, 100}},
        RectCase{"bottom-left corner with pivot at its corner",
                 {1920, 1080},
                 {{0, 0}, {0, 0}, {0, 0}, {20, 30}, {200, 50}},
                 {20, 30, 200, 50}},
        RectCase{"top-right corner, pivot top right, moved inwards",
                 {1280, 1024},
                 {{1, 1}, {1, 1}, {1, 1}, {-10, -10}, {300, 100}},
                 {1610, 1426, 300, 100}},
        RectCase{"stretched with a margin",
                 {1920, 1080},
                 {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40}},
                 {20, 20, 1880, 1040}},
        RectCase{"stretched with a margin, tall screen",
                 {1280, 1024},
                 {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40}},
                 {20, 20, 1880, 1496}},
        RectCase{"bottom strip a third high",
                 {1920, 1080},
                 {{0, 0}, {1, 0.333333f}, {0.5f, 0}, {0, 10}, {0, 0}},
                 {0, 10, 1920, 359.99964f}},
        RectCase{"pivot off centre shifts the box",
                 {1920, 1080},
                 {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.25f, 0.75f}, {0, 0}, {100, 100}},
                 {935, 465, 100, 100}}),
    [](const auto& info) {
        // gtest accepts only alphanumeric test names and they must be unique, so separators are
        // dropped and the letter after each is raised: "bottom-left corner" becomes
        // "BottomLeftCorner". Two descriptions that differ only in punctuation would collide.
        std::string name = info.param.what;
        std::string out;
        bool upper = true;
        for (char ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) {
                upper = true;
                continue;
            }
            out += upper ? char(std::toupper(static_cast<unsigned char>(ch))) : ch;
            upper = false;
        }
        return out;
    });

// At 3840 x 1080 the width asks for a scale of 2 and the height for 1, so the match factor's two
// ends give clearly different answers.
TEST_F(GuiTest, CanvasScaleBlendsWidthAndHeightByTheMatchFactor) {
    Canvas::SetScreenSize({3840, 1080});
    canvas->matchWidthOrHeight = 0;
    EXPECT_FLOAT_EQ(canvas->ScaleFactor(), 2);
    canvas->matchWidthOrHeight = 1;
    EXPECT_FLOAT_EQ(canvas->ScaleFactor(), 1);
    canvas->matchWidthOrHeight = 0.5f;
    // The blend is geometric: halfway between 2 and 1 is the square root of 2, about 1.414, where
    // a plain average would give 1.5. The canvas size is the screen divided by that scale.
    EXPECT_NEAR(canvas->ScaleFactor(), std::sqrt(2.0f), 1e-5);
    EXPECT_NEAR(canvas->Size().x, 3840 / std::sqrt(2.0f), 1e-2);
    canvas->scaleMode = Canvas::ScaleMode::ConstantPixelSize;
    canvas->scaleFactor = 1;
    EXPECT_EQ(canvas->Size(), (Vec2{3840, 1080}));
}

TEST_F(GuiTest, ScreenPointsMapToCanvasUnitsWithYUpwards) {
    Canvas::SetScreenSize({960, 540}); // half the reference: one pixel is two units
    // Screen y counts down from the top, so pixel row 540 is the bottom edge and becomes canvas y
    // 0, while row 0 becomes 1080.
    EXPECT_EQ(canvas->ScreenToCanvas({0, 540}), (Vec2{0, 0}));
    EXPECT_EQ(canvas->ScreenToCanvas({480, 0}), (Vec2{960, 1080}));
    EXPECT_EQ(canvas->CanvasToScreen({960, 1080}), (Vec2{480, 0}));
}

TEST_F(GuiTest, ChildrenArePlacedInTheirParentsRectangleAndScale) {
    Object* panel = AddRect(root, "Panel", {{0, 0}, {0, 0}, {0, 0}, {100, 100}, {400, 200}});
    panel->localScale = {2, 2, 1};
    Object* child = AddRect(panel, "Child", {{1, 1}, {1, 1}, {1, 1}, {0, 0}, {50, 20}});
    // The panel is 800 x 400 on screen from (100, 100); the child hugs its top-right corner.
    ExpectRect(RectOf(panel)->WorldRect(), {100, 100, 800, 400});
    // The panel's top-right corner is at (900, 500), and the panel's scale doubles the child's 50
    // x 20 to 100 x 40, which puts its lower-left corner at (800, 460).
    ExpectRect(RectOf(child)->WorldRect(), {800, 460, 100, 40});
    // An object without a rectangle in between passes its parent's rectangle on.
    Object* plain = panel->AdoptChild(std::make_unique<Object>("Plain"));
    Object* inner = AddRect(plain, "Inner", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
    ExpectRect(RectOf(inner)->WorldRect(), {100, 100, 800, 400});
}

TEST_F(GuiTest, AFrameAskedForAgainFollowsEveryChangeAboveIt) {
    Object* panel = AddRect(root, "Panel", {{0, 0}, {0, 0}, {0, 0}, {100, 100}, {400, 200}});
    Object* plain = panel->AdoptChild(std::make_unique<Object>("Plain"));
    Object* inner = AddRect(plain, "Inner", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
    RectTransform* rect = RectOf(inner);
    ExpectRect(rect->WorldRect(), {100, 100, 400, 200});
    // The local rectangle is measured from the element's own pivot, so a centred pivot puts the
    // lower-left corner at minus half the size. Reading both rectangles first means that every
    // later check asks again for a frame already worked out once.
    ExpectRect(rect->LocalRect(), {-200, -100, 400, 200});
    RectOf(panel)->SetSizeDelta({300, 100});
    ExpectRect(rect->LocalRect(), {-150, -50, 300, 100});
    RectOf(panel)->SetSizeDelta({400, 200});

    panel->localScale = {2, 2, 1}; // a plain field: nothing is told
    ExpectRect(rect->WorldRect(), {100, 100, 800, 400});
    panel->localPosition = {10, 0, 0};
    ExpectRect(rect->WorldRect(), {110, 100, 800, 400});

    // This puts a rectangle between the panel and the inner element, which now stretches over it.
    // In panel units it starts at (150, 50), so at scale 2 it lands at (110 + 300, 100 + 100) =
    // (410, 200).
    auto* middle = plain->AddComponent<RectTransform>(); // 100 x 100 about the panel's centre
    ExpectRect(rect->WorldRect(), {410, 200, 200, 200});
    ExpectRect(rect->LocalRect(), {-50, -50, 100, 100});
    Component::Destroy(middle);
    // The destroyed rectangle must stop counting at once, before any scene step, and the step that
    // follows must leave the result as it is.
    ExpectRect(rect->WorldRect(), {110, 100, 800, 400});
    ExpectRect(rect->LocalRect(), {-200, -100, 400, 200});
    scene.Step(1.0 / 60);
    ExpectRect(rect->WorldRect(), {110, 100, 800, 400});

    Canvas::SetScreenSize({960, 540}); // the canvas keeps 1920 x 1080 units
    ExpectRect(rect->WorldRect(), {110, 100, 800, 400});
    ExpectRect(RectOf(root)->WorldRect(), {0, 0, 1920, 1080});
    // With the reference equal to the screen the scale becomes 1, so the canvas shrinks to 960 x
    // 540 units. The value is put back afterwards because the checks below count on 1920 x 1080.
    canvas->referenceResolution = {960, 540};
    ExpectRect(RectOf(root)->WorldRect(), {0, 0, 960, 540});
    canvas->referenceResolution = {1920, 1080};

    // Under the root the panel's scale and offset no longer apply, and the same anchors now
    // stretch over the whole canvas.
    inner->SetParent(root);
    ExpectRect(rect->WorldRect(), {0, 0, 1920, 1080});
    ExpectRect(rect->LocalRect(), {-960, -540, 1920, 1080});
    canvas->referenceResolution = {960, 540}; // a plain field of the root canvas
    ExpectRect(rect->LocalRect(), {-480, -270, 960, 540});
    canvas->referenceResolution = {1920, 1080};

    Object* loose = scene.CreateObject("Loose");
    RectTransform* unplaced =
        RectOf(AddRect(loose, "Unplaced", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}));
    // With no rectangle or canvas above it, a stretched element has nothing to span and comes out
    // empty at the origin. A canvas added to the parent later must replace that earlier answer.
    ExpectRect(unplaced->WorldRect(), {0, 0, 0, 0});
    loose->AddComponent<Canvas>();
    ExpectRect(unplaced->WorldRect(), {0, 0, 1920, 1080});
}

TEST_F(GuiTest, OffsetsAreAnotherViewOfPositionAndSize) {
    Object* o = AddRect(root, "Box", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
    auto* rect = RectOf(o);
    // Each setter has to leave the opposite corner where it is, or the second call would undo the
    // first.
    rect->SetOffsetMin({10, 20});
    rect->SetOffsetMax({-30, -40});
    ExpectRect(rect->WorldRect(), {10, 20, 1880, 1020});
    EXPECT_EQ(rect->OffsetMin(), (Vec2{10, 20}));
    EXPECT_EQ(rect->OffsetMax(), (Vec2{-30, -40}));
    // The size delta is the max offset minus the min offset, (-30 - 10, -40 - 20). The anchored
    // position is the min offset plus the pivot's share of that delta: 10 - 20 and 20 - 30, both
    // -10.
    EXPECT_EQ(rect->SizeDelta(), (Vec2{-40, -60}));
    EXPECT_EQ(rect->AnchoredPosition(), (Vec2{-10, -10}));
}

TEST_F(GuiTest, LocalPositionMovesThePivotAfterAnchoring) {
    Object* o =
        AddRect(root, "Box", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 0}, {100, 100}});
    o->localPosition = {5, -5, -2};
    // Anchoring puts the pivot at (970, 540), the local position moves it to (975, 535), and half
    // the size comes off for the corner. The z of -2 has no part in the rectangle.
    ExpectRect(RectOf(o)->WorldRect(), {925, 485, 100, 100});
}

TEST_F(GuiTest, EdgeInsetsAnchorToTheEdge) {
    Object* o = AddRect(root, "Box", {});
    auto* rect = RectOf(o);
    rect->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Top, 10, 50);
    rect->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Left, 20, 200);
    // Each inset call settles one axis and keeps the other. The top edge is at 1080 - 10 = 1070,
    // so a box 50 high starts at 1020.
    ExpectRect(rect->WorldRect(), {20, 1020, 200, 50});
    // Axis 0 is the horizontal one.
    rect->SetSizeWithCurrentAnchors(0, 300);
    EXPECT_FLOAT_EQ(rect->WorldRect().width, 300);
}

} // namespace
