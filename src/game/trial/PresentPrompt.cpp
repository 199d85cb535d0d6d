/*
 * Lets the player answer a script choice by presenting evidence. ResolveOptions stores the options
 * and the callback, the button opens the notes with them, and the notes answer through
 * SubmitOption, which either ignores the index or passes it to the base class. The automated
 * playthrough skips the notes and calls SubmitOption itself. SetToProject only changes how the
 * loaded prompt's button looks.
 */
#include "game/trial/PresentPrompt.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Object.h"
#include "engine/gui/Button.h"
#include "engine/gui/Image.h"
#include "engine/gui/Text.h"
#include "engine/services/Log.h"
#include "game/GameEvents.h"
#include "game/audio/SFXHandler.h"
#include "game/dialogue/Axiom.h"
#include "game/dialogue/ScriptBindings.h"
#include "game/gui/GUIElementInstance.h"
#include "game/gui/GUILoader.h"
#include "game/gui/NotesListGUI.h"
#include "game/gui/TypewriterDisplay.h"
#include "game/state/GameStateHandler.h"
#include "game/trial/ScriptFault.h"

#include <algorithm>

namespace corvane::game {

CORVANE_COMPONENT(PresentPrompt);

namespace {

// The first evidence name of a present option.
std::string FirstName(const std::string& text) {
    // Without a "|" the search gives npos and the whole text is kept. " Knife | Rope" is cut to "
    // Knife ", then trimmed from position 1 to 5, which leaves "Knife".
    std::string name = text.substr(0, text.find('|'));
    const size_t start = name.find_first_not_of(' ');
    const size_t end = name.find_last_not_of(' ');
    return start == std::string::npos ? std::string() : name.substr(start, end - start + 1);
}

} // namespace

void PresentPrompt::Fields(FieldVisitor& f) {
    YarnOptionViewGUI::Fields(f);
    f("projectIcon", projectIcon);
    f("projectHighlight", projectHighlight);
    f("promptButton", promptButton);
    f("buttonImage", buttonImage);
    f("buttonLabel", buttonLabel);
    f("projectLabel", projectLabel);
}

void PresentPrompt::OnCreate() {
    if (Button* button = promptButton.Get()) {
        // The listener holds a Ref, not a bare pointer, so a click after the prompt is gone does
        // nothing.
        Ref<PresentPrompt> self(this);
        button->onClick.AddListener([self] {
            if (PresentPrompt* prompt = self.Get())
                prompt->OpenEvidenceGUI();
        });
    }
}

Sequence PresentPrompt::Show() {
    co_await WaitFrame();
}

Sequence PresentPrompt::Hide() {
    GUIElementInstance::DestroyElement(this);
    co_await WaitFrame();
}

void PresentPrompt::ResolveOptions(const std::vector<script::Option>& dialogueOptions,
                                   OptionSelected onOptionSelected) {
    choiceMade = false;
    options.clear();
    options.insert(options.end(), dialogueOptions.begin(), dialogueOptions.end());
    // Three script options become four entries, 0 to 3, with the copy at 3. SubmitOption relies on
    // this extra entry to tell closing the notes from a real answer. An empty set gets no copy, so
    // the list stays empty and the button opens nothing.
    if (!dialogueOptions.empty())
        options.push_back(dialogueOptions.front());
    nextAction = std::move(onOptionSelected);
    // Said here as well as by the notes, since the automated playthrough never opens them.
    NotesListGUI::ReportUnknownEvidence(options);
}

void PresentPrompt::OpenEvidenceGUI() {
    // Once a choice is made the notes must not open again for the same option set.
    if (choiceMade || options.empty())
        return;
    GUILoader* loader = GUILoader::instance.Get();
    if (!loader)
        return;
    auto* notes = loader->LoadGUIElement<NotesListGUI>(GUILoader::ITEMS);
    if (!notes) {
        ReportScriptFault("PresentPrompt: the GUI \"Items\" has no NotesListGUI; nothing can be "
                          "presented");
        return;
    }
    Ref<PresentPrompt> self(this);
    notes->ResolveOptions(options, [self](int index) {
        if (PresentPrompt* prompt = self.Get())
            prompt->SubmitOption(index);
    });
}

void PresentPrompt::SubmitOption(int index) {
    // The last entry is the added copy. With three script options the size is 4, so index 3
    // returns here with no choice made and the button still works, while 0 to 2 go on.
    if (index >= static_cast<int>(options.size()) - 1)
        return;
    if (index == 0) {
        if (GUILoader* loader = GUILoader::instance.Get())
            if (Object* element = loader->GetGUIElement(GUILoader::TYPEWRITER))
                if (auto* typewriter = element->GetComponentInChildren<TypewriterDisplay>())
                    if (Axiom* axiom = Axiom::instance.Get())
                        axiom->StartSequence(typewriter->RemoveHover());
        if (SFXHandler* sounds = SFXHandler::instance.Get())
            sounds->PlaySFX("Success", false);
    }
    // The sound and the lift are started first, since the prompt is on its way out once the choice
    // has been passed on.
    ResolveOption(nextAction, index);
}

// The callback parameter is left unnamed because the choice travels through SubmitOption to
// nextAction. ResolveOptions must therefore have stored the options and the callback before this
// runs.
Sequence PresentPrompt::AutoResolve(std::vector<script::Option> dialogueOptions, OptionSelected) {
    co_await WaitSeconds(0.5);
    GameState* state = GameStateHandler::LiveOrNone();
    if (!state)
        co_return;
    int index = state->autoOptionIndex;
    // Tested before the index is limited, so a negative index also resets the walk, just as option
    // 0 does.
    if (index <= 0)
        state->autoOptionInit = false;
    // A walk index from some other menu must still name one of these options.
    index = std::clamp(index, 0, static_cast<int>(dialogueOptions.size()) - 1);
    if (index >= 0 && index < static_cast<int>(dialogueOptions.size()))
        GameEvents::Emit(
            "present",
            {{"evidence", FirstName(dialogueOptions[static_cast<size_t>(index)].line.text)},
             {"option", index},
             {"automated", true}});
    // With three options a walk index of 7 has become 2. That is below the copy's index 3, so
    // SubmitOption accepts it.
    SubmitOption(index);
}

void PresentPrompt::SetToProject() {
    GUILoader* loader = GUILoader::instance.Get();
    Object* element = loader ? loader->GetGUIElement(GUILoader::PRESENT_PROMPT) : nullptr;
    PresentPrompt* prompt = element ? element->GetComponentInChildren<PresentPrompt>() : nullptr;
    if (!prompt) {
        ReportScriptFault("SwitchToProject: no present prompt is on screen; nothing changes");
        return;
    }
    if (Image* image = prompt->buttonImage.Get())
        image->SetSprite(prompt->projectIcon);
    // Without an authored word the label keeps the text it has.
    if (Text* label = prompt->buttonLabel.Get(); label && !prompt->projectLabel.empty())
        label->SetText(prompt->projectLabel);
    if (Button* button = prompt->promptButton.Get()) {
        // The sprite set is read, changed in two places and written back, so the button's other
        // states keep their sprites.
        SpriteState sprites = button->Sprites();
        sprites.highlightedSprite = prompt->projectHighlight;
        sprites.pressedSprite = prompt->projectIcon;
        button->SetSprites(sprites);
    }
}

CORVANE_SCRIPT_COMMAND("SwitchToProject", PresentPrompt::SetToProject);

} // namespace corvane::game
