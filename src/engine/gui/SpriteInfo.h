#pragma once
// How the GUI learns the size of a sprite without knowing how sprites are loaded: the backend
// (or a test) installs a provider, and images ask it for their native size.

#include "engine/core/Colour.h"
#include "engine/core/Fields.h"

#include <optional>

namespace corvane {

class SpriteInfoProvider {
public:
    virtual ~SpriteInfoProvider() = default;
    /// The size in pixels of the sprite at `sprite`, or nothing when it cannot be loaded.
    virtual std::optional<Vec2> SpriteSize(const AssetPath& sprite) = 0;
};

/// Installs the provider every image asks (nullptr: none; sizes then read as unknown). The
/// caller keeps it alive while installed.
void SetSpriteInfoProvider(SpriteInfoProvider* provider);
SpriteInfoProvider* GetSpriteInfoProvider();

} // namespace corvane
