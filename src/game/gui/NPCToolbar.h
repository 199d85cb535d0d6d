#pragma once
// The hub of a location: turns the script's hub options into up to four fixed buttons,
// "Examine", "Talk", "Move" and "Present", each lit by the options whose text holds its word.
// It is the option view of the "NPC Toolbar" element: the "LoadNPC" command opens it and makes
// it the active view; it takes one option set and destroys its element after the choice. Under
// the automated playthrough it walks a location as Examine, Talk (until the topics are done),
// Present (until the act is done), then Move.

#include "engine/core/Ref.h"
#include "game/dialogue/YarnOptionViewGUI.h"

namespace corvane {
class Button;
}

namespace corvane::game {

class NPCToolbar : public YarnOptionViewGUI {
public:
    /// The toolbar last opened ("LoadNPC" sets it).
    static inline Ref<NPCToolbar> instance;

    // The words looked for in option texts (ordinal, case-sensitive).
    static constexpr const char* EXAMINE = "Examine";
    static constexpr const char* TALK = "Talk";
    static constexpr const char* MOVE = "Move";
    static constexpr const char* PRESENT = "Present";

    // Authored.
    Ref<Button> examineButton;
    Ref<Button> talkButton;
    Ref<Button> moveButton;
    Ref<Button> presentButton;

    void Fields(FieldVisitor& f) override;

    /// Waits one frame.
    Sequence Show() override;
    /// Destroys the element's instance, then waits one frame.
    Sequence Hide() override;
    /// Hides the dialogue box and every button, then shows each button whose word an available
    /// option's text holds, with a click action per such option reporting that option.
    void ResolveOptions(const std::vector<script::Option>& dialogueOptions,
                        OptionSelected onOptionSelected) override;

protected:
    /// Decides the toolbar's automated step; the step is the option index chosen, so the hub
    /// lists Examine (0), Talk (1), Move (2), Present (3).
    void AutoInit(const std::vector<script::Option>& dialogueOptions,
                  const OptionSelected& onOptionSelected) override;
    /// Waits half a second, then chooses option `autoNPCIndex`.
    Sequence AutoResolve(std::vector<script::Option> dialogueOptions,
                         OptionSelected onOptionSelected) override;
};

} // namespace corvane::game
