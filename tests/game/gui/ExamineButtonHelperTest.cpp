/*
 * Checks a helper that rewrites a button's placement from pixels to fractions of the screen when
 * its switch is on. The button is made from inline JSON with the switch already set, so the
 * conversion has happened by the time the test reads the rectangle. The later steps change the
 * screen and then call the helper again with the switch off.
 */
#include "game/support/WidgetTestSupport.h"

#include "engine/core/Template.h"
#include "game/gui/ExamineButtonHelper.h"

using namespace corvane;
using namespace corvane::game;
using namespace corvane::game::testing;

namespace {

// Allows a small tolerance, since the fractions come from divisions that floats cannot hold
// exactly.
void ExpectNear(Vec2 actual, Vec2 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5);
    EXPECT_NEAR(actual.y, expected.y, 1e-5);
}

TEST_F(WidgetTest, SwitchingTheHelperOnTurnsPixelPlacementIntoScreenFractions) {
    Object* button = Instantiate(scene, R"({
      "name": "Examine",
      "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0],
         "anchoredPosition": [960, 540], "sizeDelta": [100, 50]},
        {"type": "ExamineButtonHelper", "activate": true}
      ]})"_json,
                                 "examine.json", root);
    RectTransform* rect = RectOf(button);
    // The button is centred on (960, 540), the middle of a 1920 by 1080 screen. Its left edge is
    // 960 - 50 = 910 pixels, which as a fraction is 0.5 - 50/1920, about 0.474.
    ExpectNear(rect->AnchorMin(), {0.5f - 50.0f / 1920, 0.5f - 25.0f / 1080});
    ExpectNear(rect->AnchorMax(), {0.5f + 50.0f / 1920, 0.5f + 25.0f / 1080});
    // With the anchors carrying the whole placement, zero offsets mean that no pixel distance is
    // left over.
    ExpectNear(rect->OffsetMin(), {0, 0});
    ExpectNear(rect->OffsetMax(), {0, 0});
    // The switch turns itself off after the conversion, so the helper does not convert an already
    // converted button again.
    EXPECT_FALSE(button->GetComponent<ExamineButtonHelper>()->activate);
    Rect world = rect->WorldRect();
    EXPECT_NEAR(world.x, 910, 1e-3);
    EXPECT_NEAR(world.width, 100, 1e-3);

    // On a screen of another shape it keeps its fractions of the screen.
    Canvas::SetScreenSize({1280, 1024});
    Vec2 size = canvas->Size();
    world = rect->WorldRect();
    EXPECT_NEAR(world.Centre().x, size.x / 2, 1e-2);
    EXPECT_NEAR(world.Centre().y, size.y / 2, 1e-2);
    EXPECT_NEAR(world.height, 50.0f / 1080 * size.y, 1e-2);

    // Off, the switch leaves the placement alone.
    rect->SetAnchors({0, 0}, {0, 0});
    rect->SetSizeDelta({100, 50});
    // The pixel placement has just been restored by hand, and the switch is still off from the
    // first conversion.
    button->GetComponent<ExamineButtonHelper>()->OnValidate();
    ExpectNear(rect->SizeDelta(), {100, 50});
}

} // namespace
