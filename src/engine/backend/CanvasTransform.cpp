/*
 * Fits a canvas into an output with one scale and equal bars on opposite sides.
 */
#include "engine/backend/CanvasTransform.h"

#include <algorithm>

namespace corvane {

CanvasTransform CanvasTransform::Fit(float canvasW, float canvasH, int outputW, int outputH) {
    CanvasTransform t;
    // At least one pixel, so the scale ToCanvas divides by is not zero.
    const float outW = static_cast<float>(std::max(outputW, 1));
    const float outH = static_cast<float>(std::max(outputH, 1));
    if (canvasW <= 0 || canvasH <= 0) {
        t.canvasW = outW;
        t.canvasH = outH;
        return t;
    }
    t.canvasW = canvasW;
    t.canvasH = canvasH;
    // The tighter side decides: 1920x1080 on 1280x1024 takes 0.667 over 0.948, leaving bars of 152
    // pixels.
    t.scale = std::min(outW / canvasW, outH / canvasH);
    t.offsetX = (outW - canvasW * t.scale) * 0.5f;
    t.offsetY = (outH - canvasH * t.scale) * 0.5f;
    return t;
}

} // namespace corvane
