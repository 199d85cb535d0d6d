/*
 * Turns a two-option script choice into a row of approach buttons. ResolveOptions works out which
 * button the first option names and binds each button to option 0 or 1. A press records its button
 * and enters ResolveOption, which reports the choice, rewards a right one and then hands over to
 * the base class.
 */
#include "game/trial/InterpretGUI.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/gui/Button.h"
#include "game/GameEvents.h"
#include "game/TextCase.h"
#include "game/audio/SFXHandler.h"
#include "game/dialogue/AutomatedTester.h"
#include "game/dialogue/Axiom.h"
#include "game/gui/GUIElementInstance.h"
#include "game/gui/GUILoader.h"
#include "game/gui/TypewriterDisplay.h"
#include "game/state/GameStateHandler.h"

namespace corvane::game {

CORVANE_COMPONENT(InterpretGUI);

void InterpretGUI::Fields(FieldVisitor& f) {
    YarnOptionViewGUI::Fields(f);
    f("buttons", buttons);
}

bool InterpretGUI::isCorrect(int param) const {
    return param == 0;
}

int InterpretGUI::GetIndex(const std::string& option) const {
    const std::string lowered = ToLowerText(option);
    // The order here is the button order, so the position found doubles as an index into the
    // buttons: "EMPATHY" gives 2.
    const char* approaches[] = {LOGIC, INTUITION, EMPATHY};
    for (int i = 0; i < 3; ++i)
        if (lowered == ToLowerText(approaches[i]))
            return i;
    return -1;
}

Sequence InterpretGUI::Show() {
    co_await WaitFrame();
}

Sequence InterpretGUI::Hide() {
    co_await WaitFrame();
    GUIElementInstance::DestroyElement(this);
}

void InterpretGUI::ResolveOptions(const std::vector<script::Option>& dialogueOptions,
                                  OptionSelected onOptionSelected) {
    choiceMade = false;
    rightButton_ = dialogueOptions.empty() ? -1 : GetIndex(dialogueOptions.front().line.text);
    Ref<InterpretGUI> self(this);
    for (size_t i = 0; i < buttons.size(); ++i) {
        Button* button = buttons[i].Get();
        if (!button)
            continue;
        // Actions from an earlier option set have to go first, or one press would also answer with
        // the old callback.
        ClearChoiceActions(button);
        // If option 0 reads "Empathy", button 2 gets option 0 and buttons 0 and 1 get option 1. A
        // rightButton_ of -1 equals no index, so the whole row gets option 1.
        const int j = int(i) == rightButton_ ? 0 : 1;
        AddChoiceAction(button, [self, onOptionSelected, j, i] {
            if (InterpretGUI* prompt = self.Get()) {
                // Both wrong buttons pass the same option, so the button itself has to be noted
                // for the report.
                prompt->pressedButton_ = int(i);
                prompt->ResolveOption(onOptionSelected, j);
            }
        });
    }
}

void InterpretGUI::ResolveOption(const OptionSelected& onOptionSelected, int param) {
    // Taken and cleared before the early return, so that an ignored press can't be credited to a
    // later choice.
    const int button = pressedButton_;
    pressedButton_ = -1;
    if (choiceMade)
        return;
    ReportChoice(param, button);
    if (isCorrect(param))
        CorrectSolution();
    YarnOptionViewGUI::ResolveOption(onOptionSelected, param);
}

void InterpretGUI::ReportChoice(int param, int button) {
    // Without a button (the automated choice) the approach is the first button that gives the
    // same option.
    if (button < 0) {
        // For option 1 the loop takes the first button that isn't the right one: button 1 when
        // Logic is right, otherwise button 0.
        if (param == 0 && rightButton_ >= 0)
            button = rightButton_;
        else
            for (int i = 0; i < 3 && button < 0; ++i)
                if (i != rightButton_)
                    button = i;
    }
    const char* approaches[] = {LOGIC, INTUITION, EMPATHY};
    nlohmann::json fields = {{"approach", button >= 0 && button < 3 ? approaches[button] : ""},
                             {"correct", isCorrect(param)}};
    if (AutomatedTester::AutoTestOn())
        fields["automated"] = true;
    GameEvents::Emit("interpret", fields);
}

void InterpretGUI::CorrectSolution() {
    if (GameState* state = GameStateHandler::LiveOrNone())
        state->autoOptionInit = false;
    if (SFXHandler* sounds = SFXHandler::instance.Get())
        sounds->PlaySFX("Success", false);
    GUILoader* loader = GUILoader::instance.Get();
    Object* element = loader ? loader->GetGUIElement(GUILoader::TYPEWRITER) : nullptr;
    // The lift runs on Axiom because this prompt goes away after the choice. If a link in the
    // chain is missing, the headline is simply left alone.
    if (auto* typewriter = element ? element->GetComponentInChildren<TypewriterDisplay>() : nullptr)
        if (Axiom* axiom = Axiom::instance.Get())
            axiom->StartSequence(typewriter->RemoveHover());
}

} // namespace corvane::game
