/*
 * Shows a battle map and places tokens on its grid. LoadBattleMap sets the grid and the picture,
 * and LoadToken then turns grid positions into anchors on that picture, so the map has to be
 * loaded before its tokens. The script command goes through LoadTokenOntoMap, which finds the live
 * map first.
 */
#include "game/trial/BattleMapDisplay.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Object.h"
#include "engine/gui/Image.h"
#include "engine/gui/LayoutGroup.h"
#include "engine/gui/RectTransform.h"
#include "engine/runtime/Engine.h"
#include "engine/services/ContentError.h"
#include "game/GameEvents.h"
#include "game/dialogue/ScriptBindings.h"
#include "game/gui/GUIElementInstance.h"
#include "game/trial/BattleMapToken.h"
#include "game/trial/ScriptFault.h"

namespace corvane::game {

CORVANE_COMPONENT(BattleMapDisplay);

void BattleMapDisplay::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("tokenTemplate", tokenTemplate);
    f("battleMap", battleMap);
    f("battleMapAspect", battleMapAspect);
    f("gridWidth", gridWidth);
    f("gridHeight", gridHeight);
}

void BattleMapDisplay::OnCreate() {
    instance = this;
}

// Treats a map already marked destroyed as absent, although the reference may still reach it.
BattleMapDisplay* BattleMapDisplay::Live() {
    BattleMapDisplay* map = instance.Get();
    return map && !map->IsDestroyed() ? map : nullptr;
}

void BattleMapDisplay::LoadBattleMap(const AssetPath& sprite, int grid_width, int grid_height) {
    if (grid_width < 1 || grid_height < 1)
        ReportScriptFault("BattleMap: a grid of " + std::to_string(grid_width) + " by " +
                          std::to_string(grid_height) +
                          " has no cells; each side below 1 is taken as 1");
    // LoadToken divides by both sides, so neither may be 0. A grid of 0 by 6 is reported and
    // becomes 1 by 6.
    gridWidth = std::max(grid_width, 1);
    gridHeight = std::max(grid_height, 1);
    Image* image = battleMap.Get();
    if (!image)
        return;
    image->SetSprite(sprite);
    // The fitter keeps its ratio when the picture's size is unknown or its height is 0, which
    // would divide by zero. A picture of 1600 by 900 gives about 1.78.
    if (AspectRatioFitter* aspect = battleMapAspect.Get())
        if (std::optional<Vec2> size = image->NativeSize(); size && size->y > 0)
            aspect->SetAspectRatio(size->x / size->y);
}

BattleMapToken* BattleMapDisplay::LoadToken(const std::string& token_type, bool is_blinking,
                                            int x_pos, int y_pos) {
    // Both ends are allowed because positions name grid lines, not cells: on a width of 8, x runs
    // from 0 to 8 and 8 is the right edge.
    if (x_pos < 0 || x_pos > gridWidth || y_pos < 0 || y_pos > gridHeight) {
        ReportScriptFault("LoadToken: (" + std::to_string(x_pos) + ", " + std::to_string(y_pos) +
                          ") lies outside the map's grid of " + std::to_string(gridWidth) + " by " +
                          std::to_string(gridHeight) + "; no token is placed");
        return nullptr;
    }
    Engine* engine = Engine::Instance();
    Image* map = battleMap.Get();
    if (!engine || !map)
        return nullptr;
    Object* made = engine->InstantiateTemplate(tokenTemplate.path, map->GetObject());
    auto* token = made->GetComponentInChildren<BattleMapToken>();
    if (!token) {
        // The half-made object is destroyed before the throw, or it would stay on the map without
        // a token.
        Object::Destroy(made);
        throw ContentError(tokenTemplate.path, "",
                           "the battle map's token template has no "
                           "BattleMapToken");
    }
    RectTransform* rect = token->rectTrans.Get();
    // A token that names no rectangle is placed by the one on the template's root.
    if (!rect)
        rect = made->GetComponent<RectTransform>();
    if (rect) {
        // Grid y counts down from the top while the anchor counts up from the bottom, so y is
        // flipped. On an 8 by 4 grid, (2, 1) gives 0.25 across and 3/4 = 0.75 up.
        const Vec2 anchor{float(x_pos) / float(gridWidth),
                          float(gridHeight - y_pos) / float(gridHeight)};
        rect->SetAnchors(anchor, anchor);
    }
    token->tokenType = token_type;
    if (is_blinking)
        token->Blink();
    token->SetTokenType(token_type);
    GameEvents::Emit("token",
                     {{"name", token_type}, {"x", x_pos}, {"y", y_pos}, {"blink", is_blinking}});
    return token;
}

void BattleMapDisplay::LoadTokenOntoMap(std::string token_type, bool is_blinking, int x_pos,
                                        int y_pos) {
    // Without a live map the script gets a report and carries on; no map is opened for the token.
    BattleMapDisplay* map = Live();
    if (!map) {
        ReportScriptFault("LoadToken: no battle map is on screen (BattleMap opens one); the \"" +
                          token_type + "\" token is not placed");
        return;
    }
    map->LoadToken(token_type, is_blinking, x_pos, y_pos);
}

Sequence BattleMapDisplay::Show() {
    co_await WaitFrame();
}

Sequence BattleMapDisplay::Hide() {
    co_await WaitFrame();
    GUIElementInstance::DestroyElement(this);
}

CORVANE_SCRIPT_COMMAND("LoadToken", BattleMapDisplay::LoadTokenOntoMap);

} // namespace corvane::game
