#pragma once
// The command line's --episode and --load-slot press the title's buttons for the player: the
// title, the episode select and episode N confirmed; or the title, the load screen and slot N
// loaded. The game then starts through the restore as it does from the menus. The soak also
// goes back to the title the way a player does: the toolbar's "Title", then "Yes".

#include <optional>
#include <string>

namespace corvane::app {

class FrontEndShortcut {
public:
    /// Opens the episode select; the episode's button is pressed once it is built.
    /// \returns why the episode cannot be started, or "".
    std::string BeginNewGame(int episode);

    /// Opens the load screen from the title; the slot's Load is pressed once it is built.
    /// \returns why the slot cannot be loaded, or "".
    std::string BeginLoad(int slot);

    /// Presses what the last frame built. \returns a reason to stop the run, or "".
    std::string AfterFrame();

    /// Whether a new game or a load is still to be pressed.
    bool Pending() const { return episode_ || slot_; }

    /// Presses the toolbar's "Title" and confirms it; the scene reloads after the fade.
    /// \returns why the game cannot go back to its title, or "".
    static std::string ReturnToTitle();

    /// Whether the title's menu is up and takes presses.
    static bool TitleMenuShown();

private:
    std::string PressLoad();
    static std::string PressYes(const std::string& what);

    std::optional<int> episode_;
    std::optional<int> slot_;
};

} // namespace corvane::app
