#pragma once

#include <cstdint>

namespace corvane {

/// Where the run is in time: the frame being run and its virtual time.
struct FrameClock {
    std::int64_t frame = -1; // 0 in the first frame
    double time = 0.0;       // seconds at the start of this frame; 0 in the first frame
    double deltaTime = 0.0;  // seconds since the previous frame (the step, in the first frame)
};

} // namespace corvane
