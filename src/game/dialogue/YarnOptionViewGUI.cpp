#include "game/dialogue/YarnOptionViewGUI.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Scene.h"
#include "engine/services/Log.h"
#include "game/GameEvents.h"
#include "game/dialogue/AutomatedTester.h"
#include "game/dialogue/Axiom.h"
#include "game/dialogue/DialogueRunner.h"
#include "game/dialogue/LineLoader.h"
#include "game/state/GameStateHandler.h"

namespace corvane::game {

void YarnOptionViewGUI::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("dontHideOnChoice", dontHideOnChoice);
}

void YarnOptionViewGUI::ResolveOps(const std::vector<script::Option>& dialogueOptions,
                                   OptionSelected onOptionSelected) {
    const bool automated = AutomatedTester::AutoTestOn();
    if (automated)
        AutoInit(dialogueOptions, onOptionSelected);
    ResolveOptions(dialogueOptions, onOptionSelected);
    if (automated)
        StartSequence(AutoResolve(dialogueOptions, onOptionSelected));
}

void YarnOptionViewGUI::ResolveOption(const OptionSelected& onOptionSelected, int param) {
    if (choiceMade)
        return;
    choiceMade = true;
    onOptionSelected(param);
    if (!dontHideOnChoice) {
        // The hiding outlives the view (it destroys it), so it runs on the long-lived owner.
        if (Axiom* axiom = Axiom::instance.Get())
            axiom->StartSequence(Hide());
        else if (Scene* scene = GetScene())
            scene->StartSequence(Hide());
    }
}

void YarnOptionViewGUI::AutoInit(const std::vector<script::Option>& dialogueOptions,
                                 const OptionSelected&) {
    auto* handler = GameStateHandler::instance.Get();
    if (!handler)
        return;
    GameState& state = handler->gameState;
    if (!state.autoOptionInit) {
        state.autoOptionInit = true;
        state.autoOptionIndex = int(dialogueOptions.size()) - 1;
    } else {
        state.autoOptionIndex -= 1;
    }
}

Sequence YarnOptionViewGUI::AutoResolve(std::vector<script::Option>, OptionSelected onOptionSelected) {
    co_await WaitSeconds(0.5);
    auto* handler = GameStateHandler::instance.Get();
    if (!handler)
        co_return;
    int index = handler->gameState.autoOptionIndex;
    if (index <= 0)
        handler->gameState.autoOptionInit = false;
    ResolveOption(onOptionSelected, index);
}

void OptionHandler::OnCreate() {
    instance = this;
    if (auto* runner = DialogueRunner::instance.Get())
        runner->AddView(*this);
    // The line loader records the stack depth as options arrive when the active view asks it to.
    LineLoader::optionViewSavesState = [] {
        auto* handler = OptionHandler::instance.Get();
        auto* view = handler ? handler->activeOptionView.Get() : nullptr;
        return view && view->OptionSavesState();
    };
}

void OptionHandler::OnDestroy() {
    if (auto* runner = DialogueRunner::instance.Get())
        runner->RemoveView(*this);
    LineLoader::optionViewSavesState = nullptr;
}

void OptionHandler::RunLine(const script::Line&, std::function<void()> done) { done(); }

void OptionHandler::RunOptions(const std::vector<script::Option>& dialogueOptions,
                               std::function<void(int)> onOptionSelected) {
    if (YarnOptionViewGUI* view = activeOptionView.Get()) {
        view->ResolveOps(dialogueOptions, std::move(onOptionSelected));
        return;
    }
    // No screen was opened for these options: the script waits, and the author learns where.
    std::string node;
    if (auto* runner = DialogueRunner::instance.Get())
        node = runner->CurrentNodeName();
    std::string message = "an option set in node " + node +
                          " arrived with no option screen open (a command such as LoadNPC or "
                          "Confirmation opens one); the script waits";
    if (Log::Once("options-without-view:" + node, message))
        GameEvents::Emit("error", {{"message", message}});
}

CORVANE_COMPONENT(OptionHandler);

} // namespace corvane::game
