#pragma once
// Keeps the last valid save — a private copy of the live record taken at moments from which the
// game can resume exactly (a line on screen) — and writes it into one of ten save slots of the
// preference store, whose values are save texts. Saving never copies the live record itself, so
// what a slot holds is the state at the last safe point, not whatever a running command has half
// changed since. One lives in the scene, as long as the scene; the slots outlive it in the store.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"
#include "game/state/CourtroomState.h"
#include "game/state/GameState.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane {
class Object;
class PreferenceStore;
} // namespace corvane

namespace corvane::game {

class SaveHandler : public Component {
public:
    /// Pattern of a slot's preference key; "/x/" becomes the slot number.
    static constexpr std::string_view SAVE_FILE_NAME = "Save /x/";
    /// Slots are numbered 0 to FILE_COUNT - 1.
    static constexpr int FILE_COUNT = 10;

    static inline Ref<SaveHandler> instance;

    /// The last valid save; none until the first safe point after start.
    std::optional<GameState> lastValid;

    /// What the stage shows at a safe point, asked of the components that own it. The portrait
    /// question answers (character name, emotion) of the portrait on stage, or nothing when none
    /// is; left empty, the scene's portrait handler is asked (no portrait without one). The
    /// courtroom question answers the courtroom's state while a courtroom exists; left empty, the
    /// scene's courtroom handler is asked (the record's courtroom state is kept without one).
    static inline std::function<std::optional<std::pair<std::string, std::string>>()>
        portraitOnStage;
    static inline std::function<std::optional<CourtroomState>()> courtroomState;

    /// Takes a safe point: notes the portrait and the courtroom in the live record, then makes
    /// `lastValid` an independent copy of it through its save text. Does nothing without a live
    /// record.
    void OverwriteLastValidSave();

    /// Stores `lastValid`, stamped with the local date and time ("MM/dd/yyyy - HH:mm"), in the
    /// slot, replacing what was there. The live record's `saveDate` is not changed.
    /// \returns false (logged) when there is no last valid save yet or the store could not write.
    bool SaveToSlot(int slot);

    /// The record stored in the slot; none when the slot is empty or its text cannot be read (a
    /// text that is not a save text, or a field of the wrong kind), the reason going to the debug
    /// log. Reading never changes or removes the stored text.
    std::optional<GameState> GetDataFromSlot(int slot) const;

    /// Whether the slot holds anything (a readable save or not).
    bool HasSlot(int slot) const;

    /// Empties the slot.
    void DeleteDataAtSlot(int slot);

    /// "Save " followed by the slot number.
    static std::string SlotKey(int slot);

    /// Makes `state` the live record and resumes its script: the runner gets the project of the
    /// record's episode, the portrait on stage is replaced by the record's character in its
    /// emotion (or removed, when the record has none), and the script restarts in `currentNode`
    /// at `currentProgram`, with `pushes` empty values on the value stack. Nothing is changed when
    /// the record cannot be resumed (no such episode, node or instruction; the scene lacks the
    /// state handler, the episode library, the line loader or the runner): the answer is then false
    /// with the reason in `error`, and the caller decides where the game goes instead.
    static bool InstallAndResume(GameState state, std::string* error = nullptr);

    /// `GetDataFromSlot(slot)`, then `InstallAndResume`. False, with the reason, for an empty or
    /// unreadable slot as well.
    bool LoadSlotAndResume(int slot, std::string* error = nullptr);

    /// The restore sequence: turns `state` into the running game, as a new game (an episode's
    /// initial record) and loading a slot (`slot`, for the transcript; -1 for a new game) do.
    /// Under black it clears the stage and the GUI elements the last play left, installs the
    /// record, rebuilds the location, the portrait, the toolbar and the testimony controls from
    /// it, resumes the script at the saved position and fades in. The caller starts it on a
    /// component that survives it (the Axiom) after raising DialogueGUI::progressBlock by one;
    /// the restore lowers it again before the script resumes. A record that cannot be resumed
    /// (see CheckRestorable) changes nothing: the reason is logged and reported as an "error"
    /// event, and the block is lowered. Ends with a "restore" event {episode, slot, frames}.
    static Sequence LoadGameState(GameState state, int slot = -1);

    /// Why `state` cannot be restored in this scene (no such episode, node or instruction; a
    /// part of the scene missing), or "" when it can.
    static std::string CheckRestorable(const GameState& state);

    /// The restore of the record in the slot; ends when it ends. An empty or unreadable slot
    /// restores nothing (the reason logged and reported) and lowers the block as the restore
    /// would.
    Sequence LoadSaveFromSlot(int slot);

    /// Adds `go` to `removals` when it exists.
    static void CheckToRemove(std::vector<Object*>& removals, Object* go);

protected:
    void OnCreate() override;

private:
    static PreferenceStore& Prefs();
};

} // namespace corvane::game
