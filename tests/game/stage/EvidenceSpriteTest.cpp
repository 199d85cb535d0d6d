// The held item of a portrait pops in and out with a squash-and-stretch bounce of its scale.

#include "game/stage/EvidenceSprite.h"
#include "engine/core/Scene.h"
#include "engine/gui/Image.h"
#include "engine/gui/RectTransform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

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

// The scales the item passes through: each move ends within 0.1 of its target, in order.
TEST(EvidenceSprite, AppearingAndDisappearingPassTheSquashAndTheStretchInTurn) {
    Scene scene;
    scene.Step(1.0 / 60);
    Object* item = scene.CreateObject("Held Item");
    auto* sprite = item->AddComponent<EvidenceSprite>();
    sprite->animSpeed = 3; // a twentieth of a unit a frame
    auto closeTo = [](Vec3 a, Vec3 b) {
        Vec3 d = a - b;
        return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) <= 0.1f;
    };
    auto passes = [&](std::vector<Vec3> targets, int frames) {
        size_t reached = 0;
        for (int i = 0; i < frames && reached < targets.size(); ++i) {
            scene.Step(1.0 / 60);
            if (closeTo(item->localScale, targets[reached]))
                ++reached;
        }
        return reached;
    };
    sprite->SetEvidenceVisible(true);
    EXPECT_EQ(passes({{0.8f, 1.2f, 1}, {1.2f, 0.8f, 1}, {1, 1, 1}}, 300), 3u);
    scene.Step(1.0 / 60);
    EXPECT_EQ(item->localScale, (Vec3{1, 1, 1}));
    sprite->SetEvidenceVisible(false);
    EXPECT_EQ(passes({{0.8f, 1.2f, 1}, {1.2f, 0.8f, 1}, {0, 0, 0}}, 300), 3u);
    EXPECT_EQ(item->localScale, (Vec3{0, 0, 0}));

    // shown and hidden again before the routine looks: no bounce at all
    sprite->SetEvidenceVisible(true);
    sprite->SetEvidenceVisible(false);
    for (int i = 0; i < 30; ++i) {
        scene.Step(1.0 / 60);
        EXPECT_EQ(item->localScale, (Vec3{0, 0, 0}));
    }
}

} // namespace
} // namespace corvane::game
