#pragma once
// One person on a battle map: an icon chosen by the token's type (killer, victim, witness, in
// any letter case; any other type keeps the template's icon) that may blink, visible for half
// a second and hidden for half a second, for as long as it lives. Tokens are made from the
// map's token template and live as long as the map.

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"

#include <string>

namespace corvane {
class Image;
class RectTransform;
} // namespace corvane

namespace corvane::game {

class BattleMapToken : public Component {
public:
    /// Seconds of each half of a blink.
    static constexpr float BLINK_RATE = 0.5f;

    /// Authored: the icons.
    AssetPath killerIcon;
    AssetPath victimIcon;
    AssetPath witnessIcon;
    /// The type the script gave; empty at creation.
    std::string tokenType;
    /// Authored: the token's rectangle.
    Ref<RectTransform> rectTrans;
    /// The token's image, taken when the token is created.
    Ref<Image> imageModule;

    void Fields(FieldVisitor& f) override;

    /// Shows the icon of `token_type`.
    void SetTokenType(const std::string& token_type);
    /// Starts blinking.
    void Blink();
    /// For ever: half a second shown, then half a second fully transparent.
    Sequence BlinkRoutine();

protected:
    void OnCreate() override;
};

} // namespace corvane::game
