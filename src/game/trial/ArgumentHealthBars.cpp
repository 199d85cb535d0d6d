/*
 * Keeps the score of an argument and shows it on two bars. InitializeEnemy sets the starting
 * points and UpdateGameState copies them into the script variables. Both script commands run
 * through Damage, which scores on the bars when they are on screen and otherwise directly on the
 * saved variables. Either way the variables and a "health" event carry the new score.
 */
#include "game/trial/ArgumentHealthBars.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/gui/Text.h"
#include "game/GameEvents.h"
#include "game/audio/SFXHandler.h"
#include "game/dialogue/AutomatedTester.h"
#include "game/dialogue/ScriptBindings.h"
#include "game/effects/ScreenShaker.h"
#include "game/gui/GUIElementInstance.h"
#include "game/state/GameStateHandler.h"
#include "game/trial/GUIBar.h"
#include "game/trial/ScriptFault.h"

namespace corvane::game {

CORVANE_COMPONENT(ArgumentHealthBars);

void ArgumentHealthBars::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("playerHealthBar", playerHealthBar);
    f("enemyHealthBar", enemyHealthBar);
    f("enemyName", enemyName);
    f("maxEnemyHP", maxEnemyHP);
    f("currentPlayerHP", currentPlayerHP);
    f("currentEnemyHP", currentEnemyHP);
}

void ArgumentHealthBars::OnCreate() {
    instance = this;
}

// Resets both sides, so points from an earlier argument do not carry over. The variables are
// written at once, which gives the script valid scores before the first hit.
void ArgumentHealthBars::InitializeEnemy(const std::string& enemy_name, int enemy_hp) {
    maxEnemyHP = enemy_hp;
    currentEnemyHP = enemy_hp;
    currentPlayerHP = DEFAULT_PLAYER_HP;
    if (Text* name = enemyName.Get())
        name->SetText(enemy_name);
    UpdateGameState();
}

bool ArgumentHealthBars::PointsSaved() {
    GameStateHandler* handler = GameStateHandler::instance.Get();
    // Only the presence of both variables matters; the value read is discarded.
    float points = 0;
    return handler && handler->TryGetValue(PLAYER_HP, points) &&
           handler->TryGetValue(ENEMY_HP, points);
}

void ArgumentHealthBars::UpdateGameState() {
    if (GameStateHandler* handler = GameStateHandler::instance.Get()) {
        handler->SetValue(PLAYER_HP, static_cast<float>(currentPlayerHP));
        handler->SetValue(ENEMY_HP, static_cast<float>(currentEnemyHP));
    }
}

Sequence ArgumentHealthBars::Show() {
    co_await WaitFrame();
}

Sequence ArgumentHealthBars::Hide() {
    Ref<ArgumentHealthBars> self(this);
    co_await WaitFrame();
    // The element may have been destroyed during the wait, so the reference is tested before use.
    if (self)
        GUIElementInstance::DestroyElement(self.Get());
}

Sequence ArgumentHealthBars::Damage(bool enemy) {
    const char* command = enemy ? "DamageEnemy" : "DamageSelf";
    Ref<ArgumentHealthBars> bars = instance;
    const bool onBars = bars && !bars->IsDestroyed();
    // The bars are not rebuilt when a game saved during an argument is loaded, but the points are
    // in the record's variables: scoring on them lets the resumed argument end as it would have.
    if (!onBars && !PointsSaved()) {
        ReportScriptFault(std::string(command) +
                          ": no argument is open (no health bars on screen); nothing is scored");
        co_return;
    }

    ScreenShaker::YarnShakeScreen();
    if (SFXHandler* sounds = SFXHandler::instance.Get())
        sounds->PlaySFX(enemy ? "Argument Success" : "Argument Failure", false);

    if (!onBars) {
        // No null test is needed: without bars this point is reached only if PointsSaved found a
        // handler, and nothing has suspended since.
        GameStateHandler* handler = GameStateHandler::instance.Get();
        float player = 0, opponent = 0;
        handler->TryGetValue(PLAYER_HP, player);
        handler->TryGetValue(ENEMY_HP, opponent);
        // With 5 and 3 points saved, "DamageEnemy" leaves 5 and 2. Under the automated playthrough
        // "DamageSelf" leaves both as they were, yet still writes and reports them.
        if (enemy)
            opponent -= 1;
        else if (!AutomatedTester::AutoTestOn())
            player -= 1;
        handler->SetValue(PLAYER_HP, player);
        handler->SetValue(ENEMY_HP, opponent);
        GameEvents::Emit("health", {{"player", static_cast<int>(player)},
                                    {"enemy", static_cast<int>(opponent)}});
        co_await WaitFrame();
        co_return;
    }

    Ref<GUIBar> bar;
    float current = 0, max = 0;
    // The point is taken before the animation, so the bar moves to the new value: a first hit on
    // an opponent with 3 points animates to 2 of 3.
    if (enemy) {
        bars->currentEnemyHP -= 1;
        bar = bars->enemyHealthBar;
        current = static_cast<float>(bars->currentEnemyHP);
        max = static_cast<float>(bars->maxEnemyHP);
    } else {
        if (!AutomatedTester::AutoTestOn())
            bars->currentPlayerHP -= 1;
        bar = bars->playerHealthBar;
        current = static_cast<float>(bars->currentPlayerHP);
        max = static_cast<float>(DEFAULT_PLAYER_HP);
    }
    if (bar)
        co_await bar->AnimateFill(current, max);
    // The animation may span frames in which the bars are destroyed, so they are tested again
    // before their points are read.
    if (!bars)
        co_return;

    bars->UpdateGameState();
    GameEvents::Emit("health",
                     {{"player", bars->currentPlayerHP}, {"enemy", bars->currentEnemyHP}});
    co_await WaitFrame();
}

Sequence ArgumentHealthBars::YarnDamageEnemy() {
    return Damage(true);
}

Sequence ArgumentHealthBars::YarnDamageSelf() {
    return Damage(false);
}

CORVANE_SCRIPT_COMMAND("DamageEnemy", ArgumentHealthBars::YarnDamageEnemy);
CORVANE_SCRIPT_COMMAND("DamageSelf", ArgumentHealthBars::YarnDamageSelf);

} // namespace corvane::game
