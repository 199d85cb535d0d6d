/*
 * Shows the save slots as panels and carries out saving, loading and deleting after a
 * confirmation. The screen reads each slot through SaveHandler and hands the result to the panel
 * of the same index, which picks its layout and binds its buttons to itself. A click starts Ask,
 * and the dialog's answer returns to the matching confirm method. Saving and deleting then reload
 * the whole screen, while loading closes it and goes on as a sequence on Axiom.
 */
#include "game/frontend/SaveLoadGUI.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Object.h"
#include "engine/gui/Button.h"
#include "engine/gui/Image.h"
#include "engine/gui/Text.h"
#include "engine/services/Log.h"
#include "game/GameEvents.h"
#include "game/dialogue/Axiom.h"
#include "game/dialogue/DialogueGUI.h"
#include "game/gui/ConfirmationGUI.h"
#include "game/gui/GUIElementInstance.h"
#include "game/gui/GUILoader.h"
#include "game/stage/EpisodeLibrary.h"
#include "game/stage/LocationLibrary.h"
#include "game/stage/LocationSprite.h"
#include "game/state/CorvaneException.h"
#include "game/state/SaveHandler.h"

#include <cmath>

namespace corvane::game {

CORVANE_COMPONENT(SaveLoadGUI);
CORVANE_COMPONENT(SaveFile);

namespace {

void ShowAll(const std::vector<Ref<Object>>& objects, bool shown) {
    for (const Ref<Object>& o : objects)
        if (Object* object = o.Get())
            object->SetActive(shown);
}

// SetInfo runs again at each reload, so the old listeners are removed first; otherwise one click
// after a reload would ask the same question twice. Any other listener put on these buttons is
// lost too.
void Rebind(const std::vector<Ref<Button>>& buttons, std::function<void()> action) {
    for (const Ref<Button>& b : buttons)
        if (Button* button = b.Get()) {
            button->onClick.RemoveAllListeners();
            button->onClick.AddListener(action);
        }
}

void SetText(const Ref<Text>& text, const std::string& value) {
    if (Text* t = text.Get())
        t->SetText(value);
}

SaveHandler& Saves() {
    SaveHandler* saves = SaveHandler::instance.Get();
    if (!saves)
        throw DoesntExistException("Component", "SaveHandler");
    return *saves;
}

} // namespace

// --- the screen ---------------------------------------------------------------------------------

void SaveLoadGUI::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("saveFiles", saveFiles);
    f("saveDisabled", saveDisabled);
    f("closeButton", closeButton);
}

// The slots are read before the block count is raised. If ReloadGUI throws because there is no
// SaveHandler, the count is untouched and blockHeld_ is still false, so OnDestroy does not lower
// it.
void SaveLoadGUI::OnCreate() {
    if (Button* close = closeButton.Get())
        close->onClick.AddListener([this] { Close(); });
    ReloadGUI();
    DialogueGUI::progressBlock += 1;
    blockHeld_ = true;
}

void SaveLoadGUI::OnDestroy() {
    if (blockHeld_)
        DialogueGUI::progressBlock -= 1;
    blockHeld_ = false;
}

void SaveLoadGUI::ReloadGUI() {
    SaveHandler& saves = Saves();
    for (size_t i = 0; i < saveFiles.size(); ++i) {
        SaveFile* panel = saveFiles[i].Get();
        if (!panel)
            continue;
        const int slot = int(i);
        std::optional<GameState> state = saves.GetDataFromSlot(slot);
        // A slot that is present but yields no state counts as damaged; one that is absent is
        // empty. The panel therefore gets exactly one of its three layouts from this call.
        panel->SetInfo(state, slot, !state && saves.HasSlot(slot));
        panel->SetSaveEnable(!saveDisabled);
    }
}

void SaveLoadGUI::Close() {
    GUIElementInstance::DestroyElement(this);
}

// --- one slot -----------------------------------------------------------------------------------

void SaveFile::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("saveNum", saveNum);
    f("date", date);
    f("episode", episode);
    f("game_mode", game_mode);
    f("location", location);
    f("locationImage", locationImage);
    f("saveButtons", saveButtons);
    f("loadButtons", loadButtons);
    f("deleteButtons", deleteButtons);
    f("saveMessage", saveMessage);
    f("loadMessage", loadMessage);
    f("deleteMessage", deleteMessage);
    f("dataNull", dataNull);
    f("dataExists", dataExists);
    f("dataDamaged", dataDamaged);
}

// Slots count from 0 and the player sees them from 1: slot 0 reads "Save #1".
std::string SaveFile::SaveNumText(int index) {
    return "Save #" + std::to_string(index + 1);
}

// A section value of 2.5 shows as 2 and 3.5 as 4. An episode that the library lacks keeps its
// number and gets a placeholder name, so the save can still be told apart.
std::string SaveFile::EpisodeText(const GameState& state) {
    // Halves go to the even neighbour, as the default rounding mode does.
    const long section = std::lrint(state.GetFloat(GameState::EPISODE_SECTION));
    const EpisodeLibrary* library = EpisodeLibrary::instance.Get();
    const EpisodeData* data = library ? library->GetEpisode(state.episodeNum) : nullptr;
    return "Episode " + std::to_string(state.episodeNum) + " - " + std::to_string(section) + ": " +
           (data ? data->episodeName : "(not in this game)");
}

// A negative courtroom means that no trial is running; 0 already counts as a trial.
std::string SaveFile::GameModeText(const GameState& state) {
    return state.courtroom < 0 ? "Investigation" : "Trial";
}

void SaveFile::SetInfo(const std::optional<GameState>& state, int index, bool damaged) {
    currentSaveIndex = index;
    holdsSave_ = state.has_value();
    ShowAll(dataNull, !state && !damaged);
    ShowAll(dataExists, state.has_value());
    ShowAll(dataDamaged, damaged);
    SetText(saveNum, SaveNumText(index));
    // Without a state the texts and the picture keep what they last showed; the layout groups
    // switched above tell the player what the slot holds.
    if (state) {
        SetText(date, state->saveDate);
        SetText(episode, EpisodeText(*state));
        const LocationLibrary* places = LocationLibrary::instance.Get();
        const Location* loc =
            places ? places->GetLocation(state->location, state->episodeNum) : nullptr;
        // A location that the library does not know for this episode falls back to the courtroom
        // entry. With no library at all the name is blank and the picture stays unchanged.
        if (!loc && places)
            loc = &places->courtroom;
        SetText(location, loc ? loc->displayName : "");
        if (Image* image = locationImage.Get(); image && loc)
            image->SetSprite(LocationSprite(loc->backgroundPath,
                                            "the save panel picture of \"" + loc->name + "\""));
        SetText(game_mode, GameModeText(*state));
    }
    Rebind(saveButtons, [this] { SaveGame(); });
    Rebind(loadButtons, [this] { LoadGame(); });
    Rebind(deleteButtons, [this] { DeleteGame(); });
}

void SaveFile::SetSaveEnable(bool enable) {
    for (const Ref<Button>& b : saveButtons)
        if (Button* button = b.Get())
            button->GetObject()->SetActive(enable);
}

// The message is taken by value so that the sequence owns its copy across the wait. `answer` names
// the member to call with the chosen index, which lets the three actions share this code.
Sequence SaveFile::Ask(std::string message, void (SaveFile::*answer)(int)) {
    GUILoader* loader = GUILoader::instance.Get();
    if (!loader)
        throw DoesntExistException("Component", "GUILoader");
    auto* dialog = loader->LoadGUIElement<ConfirmationGUI>(GUILoader::CONFIRMATION);
    if (!dialog)
        throw DoesntExistException("ConfirmationGUI", GUILoader::CONFIRMATION);
    Ref<SaveFile> self(this);
    dialog->ResolveOptions(message,
                           [self, answer](int index) {
                               if (SaveFile* live = self.Get())
                                   (live->*answer)(index);
                           },
                           {"Yes", "No"});
    // The sequence does not wait for the answer, which arrives later through the callback. This
    // wait also makes the function a coroutine, as its Sequence return type requires.
    co_await WaitFrame();
}

void SaveFile::SaveGame() {
    StartSequence(Ask(saveMessage, &SaveFile::OnSaveConfirm));
}

void SaveFile::LoadGame() {
    StartSequence(Ask(loadMessage, &SaveFile::OnLoadConfirm));
}

void SaveFile::DeleteGame() {
    StartSequence(Ask(deleteMessage, &SaveFile::OnDeleteConfirm));
}

namespace {

void ReloadScreen() {
    if (GUILoader* loader = GUILoader::instance.Get())
        if (auto* screen = loader->GetGUIElement<SaveLoadGUI>(GUILoader::SAVE_LOAD))
            screen->ReloadGUI();
}

} // namespace

// Index 0 is "Yes", the first option given in Ask; the other two confirm methods rely on the same
// order.
void SaveFile::OnSaveConfirm(int index) {
    if (index != 0)
        return;
    Saves().SaveToSlot(currentSaveIndex);
    ReloadScreen();
}

void SaveFile::OnLoadConfirm(int index) {
    if (index != 0)
        return;
    SaveHandler& saves = Saves();
    // The slot is read afresh instead of trusting what the panel showed when it was filled. An
    // empty `why` means that the load may go ahead.
    std::optional<GameState> state = saves.GetDataFromSlot(currentSaveIndex);
    std::string why = state ? SaveHandler::CheckRestorable(*state)
                            : SaveHandler::SlotKey(currentSaveIndex) + " holds no readable save";
    GUILoader* loader = GUILoader::instance.Get();
    if (!why.empty()) {
        // The screen stays as it was; the player is told why nothing loads.
        Log::Warn(why);
        GameEvents::Emit("error", {{"message", why}});
        if (auto* dialog =
                loader ? loader->LoadGUIElement<ConfirmationGUI>(GUILoader::CONFIRMATION) : nullptr)
            dialog->ResolveOptions("This save cannot be loaded.\n" + why, [](int) {}, {"OK"});
        return;
    }
    Axiom* axiom = Axiom::instance.Get();
    if (!axiom)
        throw DoesntExistException("Component", "Axiom");
    // This hold is taken before the screen gives up its own. With only the screen holding, the
    // count goes from 1 to 2 and back to 1 when the screen is destroyed; closing first could let
    // it reach 0 and release the dialogue before the load.
    DialogueGUI::progressBlock += 1;
    if (auto* screen = GetObject()->GetComponentInParent<SaveLoadGUI>())
        screen->Close();
    // Run on Axiom because this panel is destroyed together with the screen that was just closed.
    axiom->StartSequence(saves.LoadSaveFromSlot(currentSaveIndex));
}

void SaveFile::OnDeleteConfirm(int index) {
    if (index != 0)
        return;
    Saves().DeleteDataAtSlot(currentSaveIndex);
    ReloadScreen();
}

} // namespace corvane::game
