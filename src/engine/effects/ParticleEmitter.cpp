/*
 * Runs a particle effect on a fixed pool, where the record at an index of `particles_` drives the
 * image at the same index of `images_`. OnStart builds the pool, and until then Play only notes
 * that a start is wanted. Each update hands the scene's frame time to Simulate, which ages and
 * moves the living, pays out the births that are due and lets Show copy each record to its image.
 * Emit, Simulate and Stop keep `alive_` equal to the number of records marked alive.
 */
#include "engine/effects/ParticleEmitter.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/gui/Image.h"
#include "engine/gui/RectTransform.h"
#include "engine/services/Random.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace corvane {

CORVANE_COMPONENT(ParticleEmitter);

namespace {

constexpr float PI = 3.14159265358979f;
// Prewarming runs the effect in steps of this length rather than in one long one, so that
// births spread out over the simulated time instead of all landing at once.
constexpr float PREWARM_STEP = 1.0f / 32;
// A pool larger than this is an authoring slip, not an effect.
constexpr int POOL_LIMIT = 4096;

float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

} // namespace

void ParticleEmitter::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("sprite", sprite);
    f("maxParticles", maxParticles);
    f("rate", rate);
    f("burst", burst);
    f("duration", duration);
    f("prewarm", prewarm);
    f("lifetime", lifetime);
    f("speed", speed);
    f("direction", direction);
    f("spread", spread);
    f("size", size);
    f("sizeOverLife", sizeOverLife);
    f("colourOverLife", colourOverLife);
    f("gravity", gravity);
    f("sway", sway);
    f("swayFrequency", swayFrequency);
    f("spawnMin", spawnMin);
    f("spawnMax", spawnMax);
    f("playOnStart", playOnStart);
    // Checked on loading only; for a negative count set from code, MakePool builds an empty pool.
    if (f.Loading() && (maxParticles < 0 || maxParticles > POOL_LIMIT))
        f.Fail(f.Pointer() + "/maxParticles",
               "expected a pool of 0 to " + std::to_string(POOL_LIMIT) + " particles");
}

void ParticleEmitter::OnStart() {
    // The pool has to exist before Play, which would otherwise only set `playPending_` again.
    MakePool();
    if (playOnStart || playPending_)
        Play();
}

void ParticleEmitter::OnUpdate() {
    Scene* scene = GetScene();
    if (scene)
        Simulate(scene->DeltaTime());
}

void ParticleEmitter::MakePool() {
    if (pooled_)
        return;
    pooled_ = true;
    Object* owner = GetObject();
    const size_t count = size_t(std::max(0, maxParticles));
    particles_.assign(count, Particle{});
    images_.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        auto particle = std::make_unique<Object>("Particle");
        auto* rect = particle->AddComponent<RectTransform>();
        rect->SetAnchors({0, 0}, {0, 0});
        // With a rectangle of one unit, the local scale Show sets is the particle's size in units.
        rect->SetSizeDelta({1, 1});
        auto* image = particle->AddComponent<Image>();
        image->SetSprite(sprite);
        // Particles let the pointer through to whatever lies beneath them.
        image->SetRaycastTarget(false);
        image->SetColour(Colour::Clear());
        images_.emplace_back(image);
        owner->AdoptChild(std::move(particle));
    }
}

void ParticleEmitter::Play() {
    if (!pooled_) {
        playPending_ = true;
        return;
    }
    playPending_ = false;
    emitting_ = true;
    // A restart resets the emission clock and the fraction of a birth still owed, but not the
    // living particles.
    emitTime_ = 0;
    emitDebt_ = 0;
    const RectTransform* rect = RectOf(GetObject());
    const Vec2 area = rect ? rect->LocalRect().Size() : Vec2{};
    for (int i = 0; i < burst; ++i)
        Emit(area);
    // A prewarm of 0.1 runs three steps of 0.03125 and a last one of 0.00625. The small tolerance
    // keeps rounding from adding a sliver of a step.
    for (float t = 0; t + 1e-6f < prewarm; t += PREWARM_STEP)
        Simulate(std::min(PREWARM_STEP, prewarm - t));
    // Without a prewarm no Simulate has run yet, so the burst is put on screen here.
    for (size_t i = 0; i < particles_.size(); ++i)
        Show(i);
}

void ParticleEmitter::Stop(bool clear) {
    emitting_ = false;
    playPending_ = false;
    if (!clear)
        return;
    for (size_t i = 0; i < particles_.size(); ++i)
        if (particles_[i].alive) {
            particles_[i].alive = false;
            Show(i);
        }
    alive_ = 0;
}

void ParticleEmitter::Emit(Vec2 area) {
    auto free = std::find_if(particles_.begin(), particles_.end(),
                             [](const Particle& p) { return !p.alive; });
    // With the pool full, the birth is dropped.
    if (free == particles_.end())
        return;
    Particle& p = *free;
    p.alive = true;
    p.age = 0;
    // The floor keeps Show from dividing by a life of zero.
    p.life = std::max(1e-3f, Random::Range(lifetime.x, lifetime.y));
    p.size = Random::Range(size.x, size.y);
    p.swayPhase = Random::Range(0.0f, 2 * PI);
    const Vec2 at{Random::Range(spawnMin.x, spawnMax.x), Random::Range(spawnMin.y, spawnMax.y)};
    p.position = {at.x * area.x, at.y * area.y};
    // A direction of 90 with a spread of 30 draws from 75 to 105 degrees, then turns to radians.
    const float angle = (direction + Random::Range(-spread * 0.5f, spread * 0.5f)) * PI / 180;
    const float v = Random::Range(speed.x, speed.y);
    p.velocity = {std::cos(angle) * v, std::sin(angle) * v};
    ++alive_;
}

void ParticleEmitter::Simulate(float seconds) {
    if (!pooled_ || seconds <= 0)
        return;
    // The living move before new ones are born, so a newborn stays at its birth place for this
    // step.
    for (Particle& p : particles_) {
        if (!p.alive)
            continue;
        p.age += seconds;
        if (p.age >= p.life) {
            p.alive = false;
            --alive_;
            continue;
        }
        p.velocity = p.velocity + gravity * seconds;
        // The wobble shifts the position only; added to the velocity it would build up from step
        // to step.
        const float wobble = sway * std::sin(p.swayPhase + 2 * PI * swayFrequency * p.age);
        p.position = p.position + Vec2{p.velocity.x + wobble, p.velocity.y} * seconds;
    }
    if (emitting_) {
        emitTime_ += seconds;
        const RectTransform* rect = RectOf(GetObject());
        const Vec2 area = rect ? rect->LocalRect().Size() : Vec2{};
        // Fractions of a birth carry over: at a rate of 10 and 60 frames a second, one is due
        // about every sixth frame.
        emitDebt_ += rate * seconds;
        while (emitDebt_ >= 1) {
            // The debt is paid even if Emit finds no free slot, so missed births do not pile up
            // and burst out later.
            emitDebt_ -= 1;
            Emit(area);
        }
        if (duration > 0 && emitTime_ >= duration)
            emitting_ = false;
    }
    for (size_t i = 0; i < particles_.size(); ++i)
        Show(i);
}

Colour ParticleEmitter::ColourAt(float t) const {
    if (colourOverLife.empty())
        return Colour::White();
    if (colourOverLife.size() == 1)
        return colourOverLife.front();
    const float scaled = std::clamp(t, 0.0f, 1.0f) * float(colourOverLife.size() - 1);
    // With three colours, t = 0.75 gives 1.5: halfway from the second to the third. At t = 1 the
    // cap keeps `i + 1` inside the list, and k becomes 1.
    const size_t i = std::min(size_t(scaled), colourOverLife.size() - 2);
    const float k = scaled - float(i);
    const Colour& a = colourOverLife[i];
    const Colour& b = colourOverLife[i + 1];
    return {Lerp(a.r, b.r, k), Lerp(a.g, b.g, k), Lerp(a.b, b.b, k), Lerp(a.a, b.a, k)};
}

void ParticleEmitter::Show(size_t index) {
    Image* image = images_[index].Get();
    if (!image)
        return;
    const Particle& p = particles_[index];
    if (!p.alive) {
        // Dead particles come by on every step, so the colour is written only once.
        if (image->GetColour().a != 0)
            image->SetColour(Colour::Clear());
        return;
    }
    const float t = p.age / p.life;
    const float s = p.size * Lerp(sizeOverLife.x, sizeOverLife.y, t);
    Object* o = image->GetObject();
    o->localPosition = {p.position.x, p.position.y, 0};
    o->localScale = {s, s, 1};
    image->SetColour(ColourAt(t));
}

} // namespace corvane
