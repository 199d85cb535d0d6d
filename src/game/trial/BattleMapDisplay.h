#pragma once
// The battle map (the "Battle Map" element): a picture of a scene laid over with an invisible
// grid of `gridWidth` columns and `gridHeight` rows, on which the script places tokens for the
// people involved. Column x counts from the left edge and row y from the top edge, so (0, 0)
// is the picture's top-left corner and (gridWidth, gridHeight) its bottom-right one; a token
// is anchored at its grid point and keeps its template's offset from it. Each token placed is
// reported as a "token" event.
//
// Tokens are only ever added; they go with the map. A map lives from "BattleMap" to
// "UnloadBattleMap" and is not saved.

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"
#include "game/gui/GUIObject.h"

#include <string>

namespace corvane {
class AspectRatioFitter;
class Image;
} // namespace corvane

namespace corvane::game {

class BattleMapToken;

class BattleMapDisplay : public Component, public GUIObject {
public:
    /// The loaded map, or none.
    static inline Ref<BattleMapDisplay> instance;

    /// Authored: the template each token is made from.
    AssetPath tokenTemplate;
    /// Authored: the image that shows the picture; tokens are placed inside it.
    Ref<Image> battleMap;
    /// Authored: keeps the picture's shape.
    Ref<AspectRatioFitter> battleMapAspect;
    int gridWidth = 1;
    int gridHeight = 1;

    void Fields(FieldVisitor& f) override;

    /// Shows `sprite` at its own shape and takes the grid's size. A grid size below 1 is
    /// reported and taken as 1.
    void LoadBattleMap(const AssetPath& sprite, int grid_width, int grid_height);
    /// Places a token of `token_type` at grid point (`x_pos`, `y_pos`), blinking or not, and
    /// returns it. A point outside the grid is reported and places nothing (nullptr).
    BattleMapToken* LoadToken(const std::string& token_type, bool is_blinking, int x_pos,
                              int y_pos);
    /// "LoadToken": LoadToken on the loaded map; without one it is reported.
    static void LoadTokenOntoMap(std::string token_type, bool is_blinking, int x_pos, int y_pos);

    /// Waits one frame.
    Sequence Show() override;
    /// Waits one frame, then destroys the map with its tokens.
    Sequence Hide() override;

    /// The live map, or nullptr.
    static BattleMapDisplay* Live();

protected:
    void OnCreate() override;
};

} // namespace corvane::game
