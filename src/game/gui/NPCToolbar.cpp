/*
 * Wires the fixed buttons to the option indices whose texts match their words, and keeps the
 * automated walk as a small state machine in the game state. AutoInit settles the step and
 * AutoResolve later reports that number as the option index, so the step has to be decided first.
 * The walk leaves Talk and Present on flags set outside this class; the notes list raises the one
 * for Present when its own walk ends.
 */
#include "game/gui/NPCToolbar.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Object.h"
#include "engine/gui/Button.h"
#include "game/dialogue/Axiom.h"
#include "game/gui/GUIElementInstance.h"
#include "game/stage/LocationDisplay.h"
#include "game/state/GameStateHandler.h"

#include <array>

namespace corvane::game {

CORVANE_COMPONENT(NPCToolbar);

void NPCToolbar::Fields(FieldVisitor& f) {
    YarnOptionViewGUI::Fields(f);
    f("examineButton", examineButton);
    f("talkButton", talkButton);
    f("moveButton", moveButton);
    f("presentButton", presentButton);
}

Sequence NPCToolbar::Show() {
    co_await WaitFrame();
}

Sequence NPCToolbar::Hide() {
    GUIElementInstance::DestroyElement(this);
    co_await WaitFrame();
}

void NPCToolbar::ResolveOptions(const std::vector<script::Option>& dialogueOptions,
                                OptionSelected onOptionSelected) {
    choiceMade = false;
    Axiom::SetDialogueActive(false);
    const std::array<std::pair<const char*, Button*>, 4> words{{{EXAMINE, examineButton.Get()},
                                                                {TALK, talkButton.Get()},
                                                                {MOVE, moveButton.Get()},
                                                                {PRESENT, presentButton.Get()}}};
    // Start from hidden buttons without actions, so that a word missing from this option set
    // leaves its button dark and no earlier action stays behind.
    for (auto [word, button] : words)
        if (button) {
            ClearChoiceActions(button);
            button->GetObject()->SetActive(false);
        }
    for (size_t i = 0; i < dialogueOptions.size(); ++i) {
        const script::Option& option = dialogueOptions[i];
        if (!option.available)
            continue;
        // The position in the full list, unavailable options counted, since that is the number the
        // callback expects.
        const int index = int(i);
        // The loop goes on after a match: a text such as "Talk or Move" lights both buttons, and
        // either one reports this option.
        for (auto [word, button] : words) {
            if (!button || option.line.text.find(word) == std::string::npos)
                continue;
            button->GetObject()->SetActive(true);
            AddChoiceAction(button, [this, onOptionSelected, index] {
                ResolveOption(onOptionSelected, index);
            });
        }
    }
}

void NPCToolbar::AutoInit(const std::vector<script::Option>&, const OptionSelected&) {
    GameStateHandler* handler = GameStateHandler::instance.Get();
    if (!handler)
        return;
    GameState& state = handler->gameState;
    // A step outside the walk (only a damaged save holds one) starts the location's walk again,
    // as an arrival does, rather than choosing an option the toolbar does not have.
    const bool inWalk = state.autoNPCIndex >= 0 && state.autoNPCIndex <= 3;
    if (!state.autoLocInit || !inWalk) {
        state.autoNPCTalkDone = false;
        state.autoPressDone = false;
        state.autoNPCActDone = false;
        state.autoOptionInit = false;
        state.autoNPCIndex = 0;
        state.autoLocInit = true;
        // The step stays 0 on this visit, so Examine is chosen before the switch below looks for
        // an occupant.
        return;
    }
    switch (state.autoNPCIndex) {
    case 0:
        // Examine was the step before. With an occupant Talk comes next; without one the walk goes
        // straight to Move, and clearing autoLocInit makes the next hub begin at Examine again.
        if (LocationDisplay::OccupantExists()) {
            state.autoNPCTalkDone = false;
            state.autoNPCIndex = 1;
        } else {
            state.autoLocInit = false;
            state.autoNPCIndex = 2;
        }
        break;
    case 1:
        // Until the flag is set the step stays 1, so Talk is chosen again at the next hub.
        if (state.autoNPCTalkDone)
            state.autoNPCIndex = 3;
        break;
    case 2:
        state.autoLocInit = false;
        break;
    case 3:
        // As long as the act is not done, Present is chosen again; afterwards the walk ends with
        // Move, as it does for an empty location.
        if (state.autoNPCActDone) {
            state.autoLocInit = false;
            state.autoNPCIndex = 2;
        }
        break;
    default:
        break;
    }
}

Sequence NPCToolbar::AutoResolve(std::vector<script::Option>, OptionSelected onOptionSelected) {
    co_await WaitSeconds(0.5);
    GameStateHandler* handler = GameStateHandler::instance.Get();
    ResolveOption(onOptionSelected, handler ? handler->gameState.autoNPCIndex : 0);
}

} // namespace corvane::game
