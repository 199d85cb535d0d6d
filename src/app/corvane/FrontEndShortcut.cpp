/*
 * Starts an episode, loads a slot or returns to the title by working the game's own menus. A new
 * game or a load takes two steps: the Begin method checks the request, opens the screen and notes
 * the number, and a later AfterFrame finds the matching button there, presses it and confirms.
 * Returning to the title takes a single call. An empty text means that no step failed; otherwise
 * the text is the reason.
 */
#include "app/corvane/FrontEndShortcut.h"

#include "engine/core/Object.h"
#include "engine/gui/Button.h"
#include "game/frontend/EpisodeSelectGUI.h"
#include "game/frontend/SaveLoadGUI.h"
#include "game/frontend/TitleScreen.h"
#include "game/gui/ConfirmationGUI.h"
#include "game/gui/GUILoader.h"
#include "game/gui/MainToolbar.h"
#include "game/gui/TextButton.h"
#include "game/stage/EpisodeLibrary.h"
#include "game/state/SaveHandler.h"

namespace corvane::app {

std::string FrontEndShortcut::BeginNewGame(int episode) {
    auto* library = game::EpisodeLibrary::instance.Get();
    if (!library)
        return "the scene has no episode library";
    if (!library->GetEpisode(episode)) {
        // None and one are worded apart: with an empty library, count - 1 would wrap round to a
        // huge number. Three episodes give "there are 0 to 2".
        const size_t count = library->episodes.size();
        return "there is no episode " + std::to_string(episode) +
               (count == 0   ? std::string(" (the library has none)")
                : count == 1 ? std::string(" (the only one is 0)")
                             : " (there are 0 to " + std::to_string(count - 1) + ")");
    }
    auto* title = game::TitleScreen::instance.Get();
    if (!title)
        return "the scene has no title screen to start it from";
    title->EpisodeSelect();
    episode_ = episode;
    return "";
}

// Reads the slot only to test it, so an unusable save is reported before the load screen opens;
// the loading itself is left to the panel that PressLoad presses.
std::string FrontEndShortcut::BeginLoad(int slot) {
    auto* saves = game::SaveHandler::instance.Get();
    if (!saves)
        return "the scene has no save handler";
    std::optional<game::GameState> state = saves->GetDataFromSlot(slot);
    if (!state)
        return game::SaveHandler::SlotKey(slot) + " holds no readable save";
    if (std::string why = game::SaveHandler::CheckRestorable(*state); !why.empty())
        return why;
    auto* title = game::TitleScreen::instance.Get();
    if (!title)
        return "the scene has no title screen to load it from";
    title->LoadGame();
    slot_ = slot;
    return "";
}

std::string FrontEndShortcut::AfterFrame() {
    if (slot_)
        return PressLoad();
    if (!episode_)
        return "";
    const int episode = *episode_;
    // Cleared before anything can fail, so a failure is reported once and not again after each
    // frame.
    episode_.reset();
    auto* loader = game::GUILoader::instance.Get();
    Object* select = loader ? loader->GetGUIElement(game::GUILoader::EPISODES) : nullptr;
    if (!select)
        return "episode " + std::to_string(episode) + ": the episode select did not open";
    game::EpisodeButton* button = nullptr;
    for (auto* b : select->GetComponentsInChildren<game::EpisodeButton>())
        if (b->epNum == episode)
            button = b;
    if (!button)
        return "episode " + std::to_string(episode) +
               " is not on the episode select (episode 0 is listed only in a development "
               "build or with the state handler's forceDebug)";
    if (button->locked)
        return "episode " + std::to_string(episode) +
               " is locked: finishing the episode before it unlocks it";
    button->NewGame();
    return PressYes("episode " + std::to_string(episode));
}

std::string FrontEndShortcut::ReturnToTitle() {
    game::MainToolbar* toolbar = game::MainToolbar::instance.Get();
    if (!toolbar)
        return "the scene has no toolbar to return to the title with";
    toolbar->GoToTitle();
    return PressYes("the toolbar's \"Title\"");
}

bool FrontEndShortcut::TitleMenuShown() {
    const game::TitleScreen* title = game::TitleScreen::instance.Get();
    return title && title->MenuShown();
}

std::string FrontEndShortcut::PressLoad() {
    const int slot = *slot_;
    slot_.reset();
    auto* loader = game::GUILoader::instance.Get();
    auto* screen =
        loader ? loader->GetGUIElement<game::SaveLoadGUI>(game::GUILoader::SAVE_LOAD) : nullptr;
    // The screen may have too few panels or a null one: with three panels, slot 2 is the last that
    // passes.
    if (!screen || slot >= int(screen->saveFiles.size()) || !screen->saveFiles[size_t(slot)])
        return "slot " + std::to_string(slot) + ": the load screen has no panel for it";
    screen->saveFiles[size_t(slot)]->LoadGame();
    return PressYes("slot " + std::to_string(slot));
}

// Looks for the dialog at once, so the step before this call must already have opened it. Each
// lookup hands a null on to the single test at the end. The left button is taken to be the "Yes".
std::string FrontEndShortcut::PressYes(const std::string& what) {
    auto* loader = game::GUILoader::instance.Get();
    Object* dialog = loader ? loader->GetGUIElement(game::GUILoader::CONFIRMATION) : nullptr;
    auto* confirm = dialog ? dialog->GetComponentInChildren<game::ConfirmationGUI>() : nullptr;
    game::TextButton* yes = confirm ? confirm->leftButton.Get() : nullptr;
    Button* press = yes ? yes->button.Get() : nullptr;
    if (!press)
        return what + ": the confirmation has no \"Yes\"";
    press->Press();
    return "";
}

} // namespace corvane::app
