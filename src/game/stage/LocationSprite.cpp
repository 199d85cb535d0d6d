/*
 * Checks a sprite path against the content before an image gets it. A path that cannot be shown
 * becomes an empty AssetPath, with the reason logged under the sprite's name.
 */
#include "game/stage/LocationSprite.h"

#include "engine/runtime/Engine.h"
#include "engine/services/ContentError.h"
#include "engine/services/Log.h"
#include "game/dialogue/Axiom.h"

namespace corvane::game {

AssetPath LocationSprite(const std::string& path, const std::string& what) {
    std::string resource = Axiom::ParseResourcePath(path);
    // A blank path means no picture was asked for, so nothing is logged.
    if (resource.empty())
        return {};
    Engine* engine = Engine::Instance();
    // Without an engine there is no content to check, so the path is passed on unchecked.
    if (!engine)
        return AssetPath{resource};
    bool found = false;
    try {
        found = engine->Content().Exists(ResourceKind::Sprite, resource);
    } catch (const ContentError&) {
        found = false; // a refused path loads nothing either
    }
    if (!found) {
        Log::Once("location-sprite:" + resource,
                  "no sprite \"" + resource + "\" for " + what + "; it shows none");
        return {};
    }
    return AssetPath{resource};
}

} // namespace corvane::game
