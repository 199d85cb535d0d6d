#pragma once
// The base of every option screen (the NPC toolbar, the talk topics, the move menu, the notes,
// the confirmation dialog, the trial prompts). It fixes the contract with the option handler:
// one choice per option set however many reports arrive, the screen hiding itself after the
// choice (unless told to stay), and the automated playthrough's default choice, which walks a
// menu offered again and again from its last option down to its first.

#include "engine/core/Component.h"
#include "engine/core/Sequence.h"
#include "script/Dialogue.h"

#include <functional>
#include <vector>

namespace corvane::game {

using OptionSelected = std::function<void(int)>;

class YarnOptionViewGUI : public Component {
public:
    /// A choice has been reported for the option set in hand; later reports are ignored.
    bool choiceMade = false;
    /// The screen stays open after a choice.
    bool dontHideOnChoice = false;

    void Fields(FieldVisitor& f) override;

    virtual Sequence Show() = 0;
    virtual Sequence Hide() = 0;
    /// Entry point from the option handler.
    virtual void ResolveOps(const std::vector<script::Option>& dialogueOptions,
                            OptionSelected onOptionSelected);
    /// Shows the options to the player; a subclass clears `choiceMade`, shows one control per
    /// option and reports the pick through ResolveOption.
    virtual void ResolveOptions(const std::vector<script::Option>& dialogueOptions,
                                OptionSelected onOptionSelected) = 0;
    /// Reports a choice: only the first of an option set counts.
    virtual void ResolveOption(const OptionSelected& onOptionSelected, int param);
    /// When true, the value stack depth is recorded as the options arrive.
    virtual bool OptionSavesState() const { return false; }

protected:
    virtual void AutoInit(const std::vector<script::Option>& dialogueOptions,
                          const OptionSelected& onOptionSelected);
    virtual Sequence AutoResolve(std::vector<script::Option> dialogueOptions,
                                 OptionSelected onOptionSelected);
};

/// Passes each option set to the option view that a command made active. One lives in the
/// scene; it is a dialogue view of the runner.
class OptionHandler : public Component, public script::DialogueView {
public:
    static inline Ref<OptionHandler> instance;
    /// The view that receives the next option set; a destroyed view counts as none.
    Ref<YarnOptionViewGUI> activeOptionView;

    void RunLine(const script::Line& line, std::function<void()> done) override;
    void RunOptions(const std::vector<script::Option>& dialogueOptions,
                    std::function<void(int)> onOptionSelected) override;

protected:
    void OnCreate() override;
    void OnDestroy() override;
};

} // namespace corvane::game
