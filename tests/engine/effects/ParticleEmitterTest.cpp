/*
 * Checks how ParticleEmitter gives birth to particles, moves them, ends them and draws them
 * through a fixed pool of child images. The fixture sets up an emitter without chance in it, and
 * each test changes the few settings it needs, calls Play and advances the scene by exact steps of
 * 1/64 second. Results are read from the emitter's counts, from the pool's images or, for drawing,
 * from the GUI renderer's commands. The last test needs no scene and checks the error for a pool
 * size that is too large.
 */
#include "../gui/GuiTestSupport.h"

#include "engine/core/Template.h"
#include "engine/effects/ParticleEmitter.h"
#include "engine/gui/GuiRenderer.h"
#include "engine/services/ContentError.h"
#include "engine/services/Random.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::testing;

namespace {

// A step that sums exactly in binary, so lifetimes end on a known frame.
constexpr double STEP = 1.0 / 64;

class ParticleEmitterTest : public GuiTest {
protected:
    // The base SetUp has to run first, as the emitter is added under root. Ranges with equal ends
    // and no spread make particles identical: they start in the middle of the 200 × 100 rectangle,
    // at (100, 50), fly along x at 64 units a second, which is 1 unit a step, and live 0.5
    // seconds, which is 32 steps. With a rate of 0, births come only from a burst.
    void SetUp() override {
        GuiTest::SetUp();
        Random::SetSeed(11);
        Object* o = AddRect(root, "Dust", {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {200, 100}});
        emitter = o->AddComponent<ParticleEmitter>();
        // Set before the first step, so nothing is emitted until a test calls Play.
        emitter->playOnStart = false;
        emitter->rate = 0;
        emitter->maxParticles = 8;
        emitter->lifetime = {0.5f, 0.5f};
        emitter->speed = {64, 64};
        emitter->direction = 0;
        emitter->spread = 0;
        emitter->size = {10, 10};
        emitter->spawnMin = emitter->spawnMax = {0.5f, 0.5f};
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            scene.Step(STEP);
    }
    /// The images of the pool (the emitter's children), in pool order.
    Image* PoolImage(size_t i) const {
        return emitter->GetObject()->Child(i)->GetComponent<Image>();
    }

    ParticleEmitter* emitter = nullptr;
};

// The burst of 20 is cut to the 8 places in the pool. The second Play comes while all 8 are alive,
// and the child count must stay the same.
TEST_F(ParticleEmitterTest, APoolOfImagesIsMadeOnceAndEmissionPausesWhenItIsFull) {
    emitter->burst = 20;
    emitter->Play();
    Step();
    EXPECT_EQ(emitter->GetObject()->ChildCount(), 8u);
    EXPECT_EQ(emitter->AliveCount(), 8);
    emitter->Play();
    Step();
    EXPECT_EQ(emitter->GetObject()->ChildCount(), 8u) << "the pool is reused, never grown";
}

// 64 steps of 1/64 make one second, so a rate of 32 gives 32 births. The pool of 64 and the life
// of 10 seconds are large enough that neither limits the count.
TEST_F(ParticleEmitterTest, RateEmitsThatManyParticlesASecond) {
    emitter->maxParticles = 64;
    emitter->lifetime = {10, 10};
    emitter->rate = 32;
    emitter->Play();
    Step(64);
    EXPECT_EQ(emitter->AliveCount(), 32);
}

TEST_F(ParticleEmitterTest, AParticleDiesExactlyAtTheEndOfItsLife) {
    emitter->burst = 3;
    emitter->Play();
    // 31 steps are just short of 0.5 seconds, and the next one reaches it. The loop below covers
    // all 8 images, including the 5 that the burst of 3 had no need for.
    Step(31);
    EXPECT_EQ(emitter->AliveCount(), 3);
    Step();
    EXPECT_EQ(emitter->AliveCount(), 0);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(PoolImage(i)->GetColour().a, 0.0f) << "a dead particle draws nothing";
}

TEST_F(ParticleEmitterTest, ParticlesFlyFromTheSpawnAreaAndChangeColourAndSizeOverTheirLives) {
    emitter->burst = 1;
    emitter->colourOverLife = {{1, 0, 0, 1}, {1, 0, 0, 0}};
    emitter->sizeOverLife = {1, 0};
    emitter->Play();
    Step(16); // a quarter second: half its life
    const Object* particle = emitter->GetObject()->Child(0);
    // A quarter second at 64 units a second moves the particle 16 units from x = 100. At half its
    // life the size curve from 1 to 0 stands at 0.5, so the scale is 10 × 0.5 = 5, and the alpha
    // is half way too.
    EXPECT_FLOAT_EQ(particle->localPosition.x, 100 + 16);
    EXPECT_FLOAT_EQ(particle->localPosition.y, 50);
    EXPECT_FLOAT_EQ(particle->localScale.x, 5);
    EXPECT_FLOAT_EQ(PoolImage(0)->GetColour().a, 0.5f);
    EXPECT_EQ(PoolImage(0)->GetColour().r, 1.0f);
}

TEST_F(ParticleEmitterTest, GravityBendsTheFlight) {
    emitter->burst = 1;
    // Without a starting speed, gravity alone moves the particle. Moving before adding gravity
    // would sum 0 to 7 and fall 28/64 instead of 36/64, so this test fixes the order.
    emitter->speed = {0, 0};
    emitter->gravity = {0, -64};
    emitter->Play();
    Step(8);
    // Each step adds gravity to the velocity first, then moves: 64 × (1 + … + 8) / 64².
    EXPECT_FLOAT_EQ(emitter->GetObject()->Child(0)->localPosition.y, 50 - 36.0f / 64);
}

TEST_F(ParticleEmitterTest, TheSameSeedPlaysTheSameParticles) {
    // Widens the spread, speed and spawn area so that the random numbers matter. Stop(true) clears
    // the particles of the previous run; without it they would still hold the pool's 8 places and
    // the new burst would find no room.
    auto run = [&](std::uint64_t seed) {
        Random::SetSeed(seed);
        emitter->Stop(true);
        emitter->spread = 360;
        emitter->speed = {10, 90};
        emitter->spawnMin = {0, 0};
        emitter->spawnMax = {1, 1};
        emitter->burst = 8;
        emitter->Play();
        Step(4);
        std::vector<float> xs;
        for (const auto& p : emitter->Particles())
            xs.push_back(p.position.x);
        return xs;
    };
    const auto first = run(5);
    EXPECT_EQ(run(5), first);
    EXPECT_NE(run(6), first);
}

TEST_F(ParticleEmitterTest, StopEndsEmissionAndClearingRemovesTheLivingAtOnce) {
    emitter->rate = 64;
    emitter->lifetime = {10, 10};
    emitter->Play();
    Step(4);
    emitter->Stop();
    const int alive = emitter->AliveCount();
    // At 64 births a second each step brings one, so four steps bring four, and the life of 10
    // seconds keeps them from dying in the rest of the test.
    EXPECT_EQ(alive, 4);
    Step(4);
    EXPECT_EQ(emitter->AliveCount(), alive) << "the living fly on";
    emitter->Stop(true);
    EXPECT_EQ(emitter->AliveCount(), 0);
    EXPECT_EQ(PoolImage(0)->GetColour().a, 0.0f);
}

TEST_F(ParticleEmitterTest, DurationEndsEmissionByItselfAndPrewarmStartsFull) {
    emitter->maxParticles = 64;
    emitter->lifetime = {10, 10};
    emitter->rate = 64;
    emitter->duration = 0.25f;
    emitter->Play();
    // 32 steps last twice as long as the duration: emission ends after 0.25 × 64 = 16 births.
    Step(32);
    EXPECT_FALSE(emitter->IsEmitting());
    EXPECT_EQ(emitter->AliveCount(), 16);

    emitter->Stop(true);
    // With the duration left at 0.25 the half second of prewarming would outlast it. No step
    // follows Play, so the 32 particles counted below come from prewarming alone.
    emitter->duration = 0;
    emitter->prewarm = 0.5f;
    emitter->Play();
    EXPECT_EQ(emitter->AliveCount(), 32) << "half a second of births before the first frame";
}

TEST_F(ParticleEmitterTest, LivingParticlesAreDrawnAsSpritesThroughTheGui) {
    emitter->sprite = {"Particles/Dust"};
    emitter->burst = 3;
    // The scene has not stepped yet, so the emitter still starts by itself on the first step,
    // without a call to Play.
    emitter->playOnStart = true;
    Step();
    GuiRenderer renderer;
    renderer.SetSpriteResolver([](const std::string& path) { return "/art/" + path + ".png"; });
    DrawList list;
    renderer.CollectAll(list);
    int sprites = 0;
    for (const auto& command : list.Commands())
        if (command.kind == DrawList::Kind::Sprite) {
            ++sprites;
            EXPECT_EQ(list.Names()[command.name], "/art/Particles/Dust.png");
            EXPECT_NEAR(command.rect.w, 10, 1e-3);
        }
    // The pool has 8 images but only the 3 living particles give a sprite command.
    EXPECT_EQ(sprites, 3);
}

TEST(ParticleEmitterTemplateTest, AnOversizedPoolIsAContentErrorNamingTheField) {
    // The emitter is second in the list, after RectTransform, which is why the error's place has
    // index 1.
    const auto doc = nlohmann::json::parse(R"({"name": "Fx", "components": [
        {"type": "RectTransform"}, {"type": "ParticleEmitter", "maxParticles": 100000}]})");
    try {
        BuildTemplate(doc, "Effects/Fx.json");
        FAIL() << "no error";
    } catch (const ContentError& error) {
        EXPECT_EQ(error.file, "Effects/Fx.json");
        EXPECT_EQ(error.place, "/components/1/maxParticles");
    }
}

} // namespace
