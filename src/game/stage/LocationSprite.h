#pragma once
// The sprite of an authored picture path (backgrounds, scene pictures, paintings, previews),
// checked against the content so that a path that loads nothing shows no sprite rather than a
// broken one, and the author learns which path it was.

#include "engine/core/Fields.h"

#include <string>

namespace corvane::game {

/// The resource path of the sprite at the asset path `path`, or an empty path when the content
/// has no sprite there (logged once per path, naming `what` the picture was for). Without open
/// content the path is taken as it is.
AssetPath LocationSprite(const std::string& path, const std::string& what);

} // namespace corvane::game
