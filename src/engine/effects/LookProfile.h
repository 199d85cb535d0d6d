#pragma once
// A post-processing look: what a volume does to the whole drawn frame at full weight. At a
// blend weight w between 0 and 1 every setting moves from "no change" towards its authored
// value by w, so a look fades in and out smoothly. Applied to the finished frame, after
// everything is drawn and before a video picture: colour first (saturation, contrast,
// brightness, then a multiplying tint), then a vignette that darkens or colours the edges, with
// a horizontal wave that bends the rows (the distortion) taken from the frame as it was.
//
// Authored fields of a profile (all optional):
//   saturation   1 keeps the colours, 0 is grey, above 1 deepens them
//   contrast     1 keeps it; above 1 spreads the tones from middle grey
//   brightness   a factor on every channel
//   tint         a colour the frame is multiplied by; its alpha says how much (0: none)
//   vignette     0..1: how strongly the corners go to `vignetteColour`
//   vignetteColour
//   waveAmplitude  pixels (at a 1080-pixel-high frame) the rows move sideways
//   waveLength     pixels (at 1080) from one crest to the next, down the frame
//   waveSpeed      radians per second the wave runs

#include "engine/core/Colour.h"

namespace corvane {

class FieldVisitor;

struct LookProfile {
    float saturation = 1;
    float contrast = 1;
    float brightness = 1;
    Colour tint{1, 1, 1, 0};
    float vignette = 0;
    Colour vignetteColour{0, 0, 0, 1};
    float waveAmplitude = 0;
    float waveLength = 120;
    float waveSpeed = 0;

    void Fields(FieldVisitor& f);
};

/// One look to apply to a frame: its profile, its weight and the time that moves its wave.
struct DrawLook {
    LookProfile profile;
    float weight = 0;
    double time = 0;
};

} // namespace corvane
