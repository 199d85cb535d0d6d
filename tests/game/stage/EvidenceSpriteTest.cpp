// The held item of a portrait pops in and out with a squash-and-stretch bounce of its scale.

#include "game/stage/EvidenceSprite.h"
#include "engine/core/Scene.h"
#include "engine/gui/Image.h"
#include "engine/gui/RectTransform.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace corvane::game {
namespace {

TEST(EvidenceSprite, ShowingBouncesThroughSquashAndStretchToItsScaleAndHidingShrinksItAway) {
    Scene scene;
    scene.Step(1.0 / 60);
    Object* item = scene.CreateObject("Held Item");
    item->localScale = {2, 1, 1};
    item->AddComponent<RectTransform>();
    item->AddComponent<Image>()->SetColour({1, 0, 0, 0.5f});
    auto* sprite = item->AddComponent<EvidenceSprite>();
    sprite->animSpeed = 30; // half a unit a frame
    EXPECT_EQ(item->localScale, (Vec3{0, 0, 0}));
    EXPECT_EQ(item->GetComponent<Image>()->GetColour(), Colour::White());
    EXPECT_EQ(sprite->originScale, (Vec3{2, 1, 1}));

    for (int i = 0; i < 10; ++i)
        scene.Step(1.0 / 60);
    EXPECT_EQ(item->localScale, (Vec3{0, 0, 0})) << "hidden until asked";
    sprite->SetEvidenceVisible(true);
    float widest = 0, tallest = 0;
    for (int i = 0; i < 60; ++i) {
        scene.Step(1.0 / 60);
        widest = std::max(widest, item->localScale.x);
        tallest = std::max(tallest, item->localScale.y);
    }
    EXPECT_GT(widest, 2.3f) << "stretched to 1.2 times its width";
    EXPECT_GT(tallest, 1.1f) << "and to 1.2 in height";
    EXPECT_EQ(item->localScale, (Vec3{2, 1, 1})) << "and rests exactly at its own scale";

    sprite->SetEvidenceVisible(false);
    for (int i = 0; i < 60; ++i)
        scene.Step(1.0 / 60);
    EXPECT_EQ(item->localScale, (Vec3{0, 0, 0}));
}

} // namespace
} // namespace corvane::game
