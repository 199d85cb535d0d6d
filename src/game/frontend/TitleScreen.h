#pragma once
// The title screen: the first thing the player sees and where a game returns to. Its intro
// waits for the settings to reach the audio, shows the logo clip once per run, then brings up
// the menu under black with drifting wisps and fades in. The menu's buttons open the episode
// select, the load screen (which cannot save from here), the settings, the credits and the
// links page, or ask whether to quit. It is the "Title Screen" element, present from the start
// of the scene; the restore sequence destroys it when a game is loaded.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"
#include "engine/gui/PointerEvents.h"

namespace corvane {
class AlphaGroup;
class Button;
class Object;
} // namespace corvane

namespace corvane::game {

class TitleScreen : public Component {
public:
    static constexpr const char* LOGO_CLIP = "Ondra Logo";
    static constexpr const char* TITLE_MUSIC = "Title Screen";
    static constexpr const char* WISPS = "Wisps";
    static constexpr const char* QUIT_QUESTION = "Exit the application?";

    /// True once the logo clip has been shown (or skipped) in this run.
    static inline bool logo = false;
    /// True while the title screen is the active screen; the restore sets it false.
    static inline bool titleActive = true;
    static inline Ref<TitleScreen> instance;

    /// Authored: the menu, inactive until the intro has run.
    Ref<Object> contents;
    // Authored: the menu's buttons, each bound to its operation when the title is created.
    Ref<Button> newGameButton;
    Ref<Button> loadButton;
    Ref<Button> settingsButton;
    Ref<Button> creditsButton;
    Ref<Button> followButton;
    Ref<Button> quitButton;

    void Fields(FieldVisitor& f) override;

    /// Opens "Episodes".
    void EpisodeSelect();
    /// Opens "Save Load" with saving switched off.
    void LoadGame();
    void Settings();
    void Credits();
    void Follow();
    /// Asks "Exit the application?" with "Yes" and "No".
    void QuitGame();
    /// "Yes" (0) quits; anything else does nothing.
    static void QuitConfirm(int choice);

    /// The intro; it ends with the fade in started.
    Sequence InitRoutine();
    /// Whether the intro has brought the menu up.
    bool MenuShown() const { return menuShown_; }

protected:
    void OnCreate() override;
    void OnStart() override;
    /// A title that is gone is not the active screen, whoever took it down.
    void OnDestroy() override;

private:
    bool menuShown_ = false;
};

/// A title button's hover decoration: the first alpha group on the button or under it shows
/// while the pointer is over the button.
class TitleScreenButton : public Component, public PointerListener {
public:
    Ref<AlphaGroup> cGroup;

    unsigned ListensTo() const override { return POINTER_ENTER | POINTER_EXIT; }
    void OnPointerEnter(const PointerEvent&) override;
    void OnPointerExit(const PointerEvent&) override;

protected:
    void OnCreate() override;
};

/// A title ornament that sways its horizontal pivot between `min` and `max` and back, each way
/// in 1 / MOVE_SPEED seconds along the eased curve, for as long as it exists.
class TitleFeather : public Component {
public:
    static constexpr float MOVE_SPEED = 1.0f;

    float pivot = 0.5f;
    float min = 0.45f;
    float max = 0.55f;

    void Fields(FieldVisitor& f) override;

protected:
    void OnStart() override;

private:
    Sequence Sway();
    Sequence SwayHalf(float from, float to);
};

} // namespace corvane::game
