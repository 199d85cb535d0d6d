/*
 * Clamps the level to 0..2 and inverts it into a TextureLimit: 2 gives Full, 0 Quarter.
 */
#include "engine/backend/Backend.h"

#include <algorithm>

namespace corvane {

void Backend::SetQualityLevel(int level) {
    quality_ = std::clamp(level, 0, 2);
    SetTextureLimit(static_cast<TextureLimit>(2 - quality_));
}

} // namespace corvane
