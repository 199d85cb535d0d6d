#pragma once
// How canvas units map onto the pixels of the window (or of a screenshot): scaled uniformly so
// the whole canvas fits, centred, with bars on the sides or at top and bottom when the shapes
// differ. The GUI uses the inverse to turn pointer positions into canvas units.

#include "engine/backend/DrawList.h"
#include "engine/input/InputDevices.h"

namespace corvane {

struct CanvasTransform {
    float scale = 1.0f;
    float offsetX = 0.0f, offsetY = 0.0f;
    float canvasW = 0.0f, canvasH = 0.0f;

    /// The transform for a canvas of `canvasW` x `canvasH` units (0 x 0: window pixels) shown
    /// on an output of `outputW` x `outputH` pixels.
    static CanvasTransform Fit(float canvasW, float canvasH, int outputW, int outputH);

    DrawRect ToOutput(const DrawRect& r) const {
        return {offsetX + r.x * scale, offsetY + r.y * scale, r.w * scale, r.h * scale};
    }
    Vec2 ToOutput(Vec2 p) const { return {offsetX + p.x * scale, offsetY + p.y * scale}; }
    /// A window position in canvas units (may lie outside the canvas, on a bar).
    Vec2 ToCanvas(Vec2 p) const { return {(p.x - offsetX) / scale, (p.y - offsetY) / scale}; }
    /// The part of the output the canvas covers.
    DrawRect CanvasArea() const { return ToOutput(DrawRect{0, 0, canvasW, canvasH}); }
};

} // namespace corvane
