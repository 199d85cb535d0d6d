#pragma once
// The save and load screen ("Save Load"): one panel per save slot. A panel of an empty slot shows
// its empty layout; one of a used slot the slot number, the date, the episode and section,
// investigation or trial, and the location's name and picture; one whose stored text cannot be
// read says that it is damaged, and can be saved over or deleted but not loaded. Saving,
// loading and deleting each ask first. Opened during play from the toolbar or an act break, and
// from the title, where saving is off. The dialogue is held while the screen is open.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"
#include "game/state/GameState.h"

#include <optional>
#include <string>
#include <vector>

namespace corvane {
class Button;
class Image;
class Object;
class Text;
} // namespace corvane

namespace corvane::game {

class SaveFile;

class SaveLoadGUI : public Component {
public:
    /// Authored: panel i shows slot i.
    std::vector<Ref<SaveFile>> saveFiles;
    /// When true the save buttons are hidden (the title sets it).
    bool saveDisabled = false;
    /// Authored: the close control.
    Ref<Button> closeButton;

    void Fields(FieldVisitor& f) override;

    /// Reads every slot again into its panel and shows or hides the save buttons.
    void ReloadGUI();
    /// Destroys the screen.
    void Close();

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    bool blockHeld_ = false;
};

class SaveFile : public Component {
public:
    // Authored.
    Ref<Text> saveNum;
    Ref<Text> date;
    Ref<Text> episode;
    Ref<Text> game_mode;
    Ref<Text> location;
    Ref<Image> locationImage;
    std::vector<Ref<Button>> saveButtons;
    std::vector<Ref<Button>> loadButtons;
    std::vector<Ref<Button>> deleteButtons;
    int currentSaveIndex = 0;
    std::string saveMessage = "Save into this slot?";
    // Asked on the title too, where no game is being played.
    std::string loadMessage =
        "Load this save?\nIf a game is in progress, what was not saved is lost.";
    std::string deleteMessage = "Delete this save?";
    std::vector<Ref<Object>> dataNull;
    std::vector<Ref<Object>> dataExists;
    /// Authored: shown only when the slot holds a text that is not a readable save.
    std::vector<Ref<Object>> dataDamaged;

    void Fields(FieldVisitor& f) override;

    /// Shows slot `index` holding `state` (none: empty, or damaged when `damaged`) and binds the
    /// buttons to this slot.
    void SetInfo(const std::optional<GameState>& state, int index, bool damaged = false);
    void SetSaveEnable(bool enable);
    /// Whether the panel shows a readable save (only those load).
    bool HoldsSave() const { return holdsSave_; }

    void SaveGame();
    void LoadGame();
    void DeleteGame();
    void OnSaveConfirm(int index);
    void OnLoadConfirm(int index);
    void OnDeleteConfirm(int index);

    /// The panel texts of a save in slot `index`: "Save #" and index + 1; the episode line
    /// "Episode N - S: name" with the section rounded half to even; "Investigation" or "Trial".
    static std::string SaveNumText(int index);
    static std::string EpisodeText(const GameState& state);
    static std::string GameModeText(const GameState& state);

private:
    Sequence Ask(std::string message, void (SaveFile::*answer)(int));
    bool holdsSave_ = false;
};

} // namespace corvane::game
