#pragma once
// A GUI particle effect: sprites emitted over the emitter's rectangle that fly, fall, sway,
// grow or shrink and change colour over their lives, drawn as ordinary GUI images. The emitter
// makes a fixed pool of `maxParticles` child images when it first runs and reuses them, so a
// running effect allocates nothing from frame to frame; a particle that has died, or was never
// born, is an image of alpha 0 that draws nothing. Positions and sizes go through the images'
// local position and scale, which leave the layout alone.
//
// Randomness comes from the engine's one seeded generator (Random), so a run with the same seed
// plays the same particles. Time comes from the scene's frame duration.
//
// Authored fields (all optional):
//   sprite           resource path of the particle's picture; none draws plain squares
//   maxParticles     size of the pool; emission pauses while every particle is alive
//   rate             particles per second
//   burst            particles emitted at once each time the effect starts
//   duration         seconds of emission after a start; 0 emits until stopped
//   prewarm          seconds simulated at once when the effect starts, so it begins full
//   lifetime         [min, max] seconds a particle lives
//   speed            [min, max] units per second at birth
//   direction        degrees of the mean direction of flight (0 right, 90 up)
//   spread           degrees of the cone around it that births are drawn from
//   size             [min, max] size at birth, in units
//   sizeOverLife     [at birth, at death] factors of the size, eased linearly
//   colourOverLife   colours spread evenly over a life, blended linearly (one keeps it fixed)
//   gravity          [x, y] units per second per second
//   sway, swayFrequency  a sideways wobble: its speed in units per second and its cycles a second
//   spawnMin, spawnMax   the part of the rectangle births are drawn from, in fractions of it
//   playOnStart      whether the effect starts by itself when it first runs

#include "engine/core/Colour.h"
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"

#include <vector>

namespace corvane {

class Image;

class ParticleEmitter : public Component {
public:
    AssetPath sprite;
    int maxParticles = 64;
    float rate = 10;
    int burst = 0;
    float duration = 0;
    float prewarm = 0;
    Vec2 lifetime{2, 3};
    Vec2 speed{20, 40};
    float direction = 90;
    float spread = 30;
    Vec2 size{16, 24};
    Vec2 sizeOverLife{1, 1};
    std::vector<Colour> colourOverLife{Colour::White(), Colour::White().WithAlpha(0)};
    Vec2 gravity{0, 0};
    float sway = 0;
    float swayFrequency = 0.5f;
    Vec2 spawnMin{0, 0};
    Vec2 spawnMax{1, 1};
    bool playOnStart = true;

    void Fields(FieldVisitor& f) override;

    /// Starts emitting (a burst first) from now; particles already alive fly on. Before the
    /// emitter first runs, it starts when it does.
    void Play();
    /// Stops emitting; with `clear`, every living particle vanishes at once as well.
    void Stop(bool clear = false);
    bool IsEmitting() const { return emitting_; }
    /// Particles alive now.
    int AliveCount() const { return alive_; }
    /// Advances the effect by `seconds` as one step (the frame hook does this each frame).
    void Simulate(float seconds);

    /// One particle of the pool as it stands, for inspection.
    struct Particle {
        bool alive = false;
        float age = 0, life = 1;
        float size = 1;
        float swayPhase = 0;
        Vec2 position, velocity;
    };
    const std::vector<Particle>& Particles() const { return particles_; }

protected:
    void OnStart() override;
    void OnUpdate() override;

private:
    void MakePool();
    void Emit(Vec2 area);
    void Show(size_t index);
    Colour ColourAt(float t) const;

    std::vector<Particle> particles_;
    std::vector<Ref<Image>> images_;
    bool emitting_ = false;
    bool playPending_ = false;
    bool pooled_ = false;
    float emitDebt_ = 0;
    float emitTime_ = 0;
    int alive_ = 0;
};

} // namespace corvane
