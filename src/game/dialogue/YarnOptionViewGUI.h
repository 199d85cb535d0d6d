#pragma once
// The base of every option screen (the NPC toolbar, the talk topics, the move menu, the notes,
// the confirmation dialog, the trial prompts). It fixes the contract with the option handler:
// one choice per option set however many reports arrive, the screen hiding itself after the
// choice (unless told to stay), and the automated playthrough's default choice, which walks a
// menu offered again and again from its last option down to its first.
//
// Every accepted choice is reported as a "choice" game event (view, index, text), whoever made
// it. While an option set is in hand the player can also choose with the keyboard or a gamepad:
// the arrows, Tab or the direction pad move the selection over the screen's shown buttons (in
// tree order) and "Progress", Return or the pad's A button presses the selected one; with two
// screens waiting at once, the keys go to the one whose options came last. A screen
// lives as long as its GUI element; most are destroyed by their Hide().

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"
#include "game/gui/GUIObject.h"
#include "game/gui/KeyboardSelection.h"
#include "script/Dialogue.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace corvane {
class Button;
}

namespace corvane::game {

using OptionSelected = std::function<void(int)>;

class YarnOptionViewGUI : public Component, public GUIObject {
public:
    /// A choice has been reported for the option set in hand; later reports are ignored.
    bool choiceMade = false;
    /// The screen stays open after a choice.
    bool dontHideOnChoice = false;
    /// The player may choose with the keyboard and a gamepad (authored; on by default).
    bool keyboardNavigation = true;

    void Fields(FieldVisitor& f) override;

    Sequence Show() override = 0;
    Sequence Hide() override = 0;
    /// Entry point from the option handler: the automated preparation, ResolveOptions, then the
    /// automated choice as a sequence of this view (the automated steps only when the automated
    /// playthrough is on).
    virtual void ResolveOps(const std::vector<script::Option>& dialogueOptions,
                            OptionSelected onOptionSelected);
    /// Shows the options to the player; a subclass clears `choiceMade`, shows one control per
    /// option and reports the pick through ResolveOption with the option's index.
    virtual void ResolveOptions(const std::vector<script::Option>& dialogueOptions,
                                OptionSelected onOptionSelected) = 0;
    /// Reports a choice: only the first of an option set counts. The accepted one goes to
    /// `onOptionSelected`, is reported as a "choice" event and (unless dontHideOnChoice) starts
    /// Hide() on the Axiom, which outlives this view.
    virtual void ResolveOption(const OptionSelected& onOptionSelected, int param);
    /// When true, the value stack depth is recorded as the options arrive.
    virtual bool OptionSavesState() const { return false; }

    /// The texts of the option set in hand, by option index (what "choice" events report).
    const std::vector<std::string>& OfferedTexts() const { return offeredTexts_; }
    /// The buttons that keyboard and gamepad navigation walk now: shown and interactable, under
    /// this view's element, in tree order.
    std::vector<Button*> NavigableButtons() const;
    /// The button keyboard navigation has selected, or nullptr.
    Button* SelectedButton() const { return selection_.Selected(); }
    /// Whether some running screen holds an option set and waits for its choice (it then owns
    /// the keyboard, over any menu beneath it).
    static bool AnyAwaitingChoice();

protected:
    virtual void AutoInit(const std::vector<script::Option>& dialogueOptions,
                          const OptionSelected& onOptionSelected);
    virtual Sequence AutoResolve(std::vector<script::Option> dialogueOptions,
                                 OptionSelected onOptionSelected);

    /// Records the texts a new option set offers, by option index, and opens keyboard choice
    /// for it from the next frame on. ResolveOps calls it; a screen asked some other way (the
    /// confirmation dialog's direct form) calls it itself.
    void OptionsArrived(std::vector<std::string> texts);
    /// The same for options as the dialogue runtime hands them over: their lines' texts.
    void OptionsArrived(const std::vector<script::Option>& dialogueOptions);

    /// Adds a click action to `button` that this view can take away again with
    /// ClearChoiceActions; actions others put on the button (sounds, authored ones) stay.
    void AddChoiceAction(Button* button, std::function<void()> action);
    /// Removes every click action this view added to `button`.
    void ClearChoiceActions(Button* button);

    /// Keyboard and gamepad navigation. A subclass that has its own OnUpdate calls this one.
    void OnUpdate() override;
    void OnDestroy() override;

private:
    struct ChoiceAction {
        Ref<Button> button;
        int id = 0;
    };

    /// The screen the keyboard belongs to: the one whose options came last, of those still
    /// waiting for a choice.
    bool OwnsKeyboard() const;

    static inline std::vector<Ref<YarnOptionViewGUI>> waiting_;
    std::vector<std::string> offeredTexts_;
    std::vector<ChoiceAction> choiceActions_;
    KeyboardSelection selection_;
    bool optionsInHand_ = false;
    int64_t arrivedFrame_ = -1;
};

/// Passes each option set to the option view that a command made active. One lives in the
/// scene; it is a dialogue view of the runner.
class OptionHandler : public Component, public script::DialogueView {
public:
    static inline Ref<OptionHandler> instance;
    /// The view that receives the next option set; a destroyed view counts as none.
    Ref<YarnOptionViewGUI> activeOptionView;

    void RunLine(const script::Line& line, std::function<void()> done) override;
    /// Hands the options to the active view. With none (and no testimony running, which the
    /// dialogue box answers), nobody shows them and the script waits; that is written to the
    /// debug log and reported as an "error" event once per node.
    void RunOptions(const std::vector<script::Option>& dialogueOptions,
                    std::function<void(int)> onOptionSelected) override;

protected:
    void OnCreate() override;
    void OnDestroy() override;
};

} // namespace corvane::game
