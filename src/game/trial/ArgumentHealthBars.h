#pragma once
// The two health bars of an argument (the "Argument HP" element): the player's, which always
// starts at 5 points, and the opponent's, whose size the script gives. The script scores each
// exchange with "DamageEnemy" and "DamageSelf"; each takes a point, shakes the screen, plays a
// sound, animates the bar and then writes both scores into "$playerhp" and "$enemyhp", which the
// script reads to decide how the argument ends. Points have no lower bound. Under the automated
// playthrough the player's side never loses a point.
//
// The bars live from "StartArgument" (or "CorneredWitness") to "EndArgument" or the next start;
// they are not rebuilt when a saved game is loaded: the points live only here and in the two
// script variables.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"
#include "game/gui/GUIObject.h"

#include <string>

namespace corvane {
class Text;
class FieldVisitor;
} // namespace corvane

namespace corvane::game {

class GUIBar;

class ArgumentHealthBars : public Component, public GUIObject {
public:
    /// The loaded bars; set when they are created and by the loading command.
    static inline Ref<ArgumentHealthBars> instance;

    static constexpr const char* PLAYER_HP = "$playerhp";
    static constexpr const char* ENEMY_HP = "$enemyhp";
    static constexpr int DEFAULT_PLAYER_HP = 5;

    Ref<GUIBar> playerHealthBar;
    Ref<GUIBar> enemyHealthBar;
    Ref<Text> enemyName;
    int maxEnemyHP = 0;
    int currentPlayerHP = DEFAULT_PLAYER_HP;
    int currentEnemyHP = 0;

    void Fields(FieldVisitor& f) override;

    /// The opponent's name and points, the player's 5 points, and both written to the script.
    /// The bars keep the fill of the template.
    void InitializeEnemy(const std::string& enemy_name, int enemy_hp);
    /// Writes the current points into "$playerhp" and "$enemyhp", as numbers.
    void UpdateGameState();
    // Whether an argument left its points in the script variables (the bars may be gone after a
    // load; the points are in the record).
    static bool PointsSaved();

    /// Waits one frame.
    Sequence Show() override;
    /// Waits one frame, then destroys the bars' element.
    Sequence Hide() override;

    /// "DamageEnemy": the opponent loses a point. Holds the script for the bar's 0.2 seconds and
    /// one frame. Without bars on screen it is reported (node and line) and the script goes on.
    static Sequence YarnDamageEnemy();
    /// "DamageSelf": the player loses a point, except under the automated playthrough, where the
    /// bar only animates to its unchanged value. Otherwise as "DamageEnemy".
    static Sequence YarnDamageSelf();

protected:
    void OnCreate() override;

private:
    /// The shared steps of both hits; `enemy` says whose bar takes it.
    static Sequence Damage(bool enemy);
};

} // namespace corvane::game
