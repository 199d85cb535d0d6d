/*
 * Checks the width the scaler gives a box from its height and its parent's width: first right
 * after the box joins the scene, with no frame run yet, and then one frame after the parent has
 * shrunk.
 */
#include "game/dialogue/DialogueGUIScaler.h"

#include "engine/core/Scene.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/RectTransform.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::game;

namespace {

TEST(DialogueGUIScalerTest, WidthIsTheShapeOfTheBoxUnlessTheParentIsTooNarrow) {
    struct Case {
        float parentWidth;
        float expected;
    };
    // 260 * 5.969466 is about 1552, which fits into 1920 - 80 = 1840, so the shape decides; a
    // parent of 1200 leaves 1120.
    for (Case c : {Case{1920, 260 * 5.969466f}, Case{1200, 1200 - 80}}) {
        Scene scene;
        Object* parent = scene.CreateObject("Parent");
        parent->AddComponent<RectTransform>()->SetSizeDelta({c.parentWidth, 1080});
        auto box = std::make_unique<Object>("Box");
        auto* rect = box->AddComponent<RectTransform>();
        rect->SetSizeDelta({100, 260});
        box->AddComponent<DialogueGUIScaler>();
        parent->AdoptChild(std::move(box));
        EXPECT_NEAR(rect->LocalRect().width, c.expected, 0.01f) << c.parentWidth;
        EXPECT_FLOAT_EQ(rect->LocalRect().height, 260);
        // The parent narrows: the next frame sizes the box again.
        parent->GetComponent<RectTransform>()->SetSizeDelta({900, 1080});
        scene.Step(1.0 / 60);
        EXPECT_NEAR(rect->LocalRect().width, 900 - 80, 0.01f);
    }
}

} // namespace
