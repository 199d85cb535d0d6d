#pragma once
// Applies post-processing looks to a finished frame of ARGB8888 pixels in place. The same
// function serves the offscreen software path and the window (whose frame is read back,
// passed through it and put back), so a look is the same in both. All looks of a frame are
// folded into one colour matrix, one vignette and one wave, and the frame is walked once.

#include "engine/effects/LookProfile.h"

#include <cstdint>
#include <vector>

namespace corvane {

class LookPass {
public:
    /// `pitch` in pixels. Looks of weight 0 change nothing; no look leaves the frame alone.
    void Apply(std::uint32_t* pixels, int width, int height, int pitch,
               const std::vector<DrawLook>& looks);

private:
    // The vignette's shape for a frame size (0..255 a pixel), kept until the size changes.
    void Shape(int width, int height);

    std::vector<std::uint32_t> row_;
    std::vector<std::uint8_t> shape_;
    int shapeW_ = 0, shapeH_ = 0;
};

} // namespace corvane
