/*
 * Carries option sets from the dialogue runner to the active screen and brings one chosen index
 * back. OptionHandler is registered with the runner and passes each set to activeOptionView
 * through ResolveOps, which records the texts, lets the subclass show its controls and, in an
 * automated playthrough, schedules a pick. Reports meet in ResolveOption, where choiceMade lets
 * the first through and drops the rest until it is cleared for a new set. The static waiting_ list
 * keeps screens in order of arrival, which decides who gets the keys.
 */
#include "game/dialogue/YarnOptionViewGUI.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Scene.h"
#include "engine/gui/Button.h"
#include "engine/input/InputDevices.h"
#include "engine/services/Log.h"
#include "game/GameEvents.h"
#include "game/dialogue/AutomatedTester.h"
#include "game/dialogue/Axiom.h"
#include "game/dialogue/DialogueGUI.h"
#include "game/dialogue/DialogueRunner.h"
#include "game/dialogue/LineLoader.h"
#include "game/gui/GUIElementInstance.h"
#include "game/state/GameStateHandler.h"

#include <algorithm>
#include <limits>

namespace corvane::game {

void YarnOptionViewGUI::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("dontHideOnChoice", dontHideOnChoice);
    f("keyboardNavigation", keyboardNavigation);
}

void YarnOptionViewGUI::OptionsArrived(const std::vector<script::Option>& dialogueOptions) {
    std::vector<std::string> texts;
    texts.reserve(dialogueOptions.size());
    for (const script::Option& option : dialogueOptions)
        texts.push_back(option.line.text);
    OptionsArrived(std::move(texts));
}

void YarnOptionViewGUI::OptionsArrived(std::vector<std::string> texts) {
    offeredTexts_ = std::move(texts);
    optionsInHand_ = true;
    const Scene* scene = GetScene();
    // OnUpdate compares against this frame: options that arrive in frame 100 can be answered by
    // key from frame 101.
    arrivedFrame_ = scene ? scene->FrameCount() : 0;
    selection_.Clear();
    // Removing this view before appending it keeps it in the list once, at the newest place, even
    // when it receives set after set. Destroyed views are dropped on the same pass.
    std::erase_if(waiting_,
                  [this](const Ref<YarnOptionViewGUI>& v) { return !v || v.Get() == this; });
    waiting_.emplace_back(this);
}

bool YarnOptionViewGUI::OwnsKeyboard() const {
    // Walks from the newest arrival back and stops at the first screen still waiting, so an older
    // screen regains the keys once the newer one has its choice.
    for (auto it = waiting_.rbegin(); it != waiting_.rend(); ++it) {
        const YarnOptionViewGUI* view = it->Get();
        if (view && view->IsRunning() && view->optionsInHand_ && !view->choiceMade)
            return view == this;
    }
    return false;
}

bool YarnOptionViewGUI::AnyAwaitingChoice() {
    return std::any_of(waiting_.begin(), waiting_.end(), [](const Ref<YarnOptionViewGUI>& v) {
        const YarnOptionViewGUI* view = v.Get();
        return view && view->IsRunning() && view->optionsInHand_ && !view->choiceMade;
    });
}

// The order matters. AutoInit settles the automated index before the options are shown, and
// AutoResolve starts after ResolveOptions, which is where a subclass clears choiceMade; a pick
// reported before that would be dropped as a late one.
void YarnOptionViewGUI::ResolveOps(const std::vector<script::Option>& dialogueOptions,
                                   OptionSelected onOptionSelected) {
    OptionsArrived(dialogueOptions);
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
    // Both flags change before the callback runs. A second report made from inside it is ignored,
    // and if it delivers a new option set to this view, OptionsArrived can set optionsInHand_
    // again without being overwritten here.
    choiceMade = true;
    optionsInHand_ = false;
    std::string text;
    // An index outside the offered texts is still reported, with an empty text.
    if (param >= 0 && size_t(param) < offeredTexts_.size())
        text = offeredTexts_[size_t(param)];
    std::string view = TypeName().empty() && GetObject() ? GetObject()->Name() : TypeName();
    GameEvents::Emit("choice", {{"view", view}, {"index", param}, {"text", text}});
    if (onOptionSelected)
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
    // The index lives in the game state, so it carries over from one offering of a menu to the
    // next. With three options the first offering sets 2, and the following ones step down to 1
    // and 0.
    if (!state.autoOptionInit) {
        state.autoOptionInit = true;
        // The lower limit keeps the decrement from overflowing, which is undefined for a signed
        // int.
        state.autoOptionIndex = int(dialogueOptions.size()) - 1;
    } else if (state.autoOptionIndex > std::numeric_limits<int>::min()) {
        state.autoOptionIndex -= 1;
    }
}

// The parameters are taken by value because the sequence resumes after the caller has returned;
// references could dangle by then.
Sequence YarnOptionViewGUI::AutoResolve(std::vector<script::Option> dialogueOptions,
                                        OptionSelected onOptionSelected) {
    co_await WaitSeconds(0.5);
    auto* handler = GameStateHandler::instance.Get();
    if (!handler)
        co_return;
    if (std::optional<int> chosen = AutomatedTester::PolicyChoice(dialogueOptions)) {
        ResolveOption(onOptionSelected, *chosen);
        co_return;
    }
    // An index from a save that lies outside these options wraps into them.
    const int count = int(dialogueOptions.size());
    int index = handler->gameState.autoOptionIndex;
    // The remainder of a negative number is negative in C++, hence the added count: with three
    // options, -1 becomes 2 and 7 becomes 1.
    if (count > 0 && (index < 0 || index >= count))
        index = ((index % count) + count) % count;
    // Reaching the first option ends the walk, so the next offering starts again from its last
    // option.
    if (index <= 0)
        handler->gameState.autoOptionInit = false;
    ResolveOption(onOptionSelected, index);
}

void YarnOptionViewGUI::AddChoiceAction(Button* button, std::function<void()> action) {
    if (!button)
        return;
    // The listener's id is kept because it is what allows just this action to be removed later.
    choiceActions_.push_back({Ref<Button>(button), button->onClick.AddListener(std::move(action))});
}

// Entries whose button has been destroyed are discarded too, whichever button was asked for.
void YarnOptionViewGUI::ClearChoiceActions(Button* button) {
    std::erase_if(choiceActions_, [button](const ChoiceAction& a) {
        Button* target = a.button.Get();
        if (!target)
            return true;
        if (target != button)
            return false;
        target->onClick.RemoveListener(a.id);
        return true;
    });
}

// A button can outlive this view, so its actions are removed here, before a click could call into
// a destroyed screen.
void YarnOptionViewGUI::OnDestroy() {
    for (const ChoiceAction& a : choiceActions_)
        if (Button* target = a.button.Get())
            target->onClick.RemoveListener(a.id);
    choiceActions_.clear();
    std::erase_if(waiting_,
                  [this](const Ref<YarnOptionViewGUI>& v) { return !v || v.Get() == this; });
}

std::vector<Button*> YarnOptionViewGUI::NavigableButtons() const {
    std::vector<Button*> buttons;
    const Object* element = GUIElementInstance::ElementOf(this);
    if (!element)
        return buttons;
    for (Button* b : element->GetComponentsInChildren<Button>())
        if (b->IsRunning() && b->IsInteractable())
            buttons.push_back(b);
    return buttons;
}

void YarnOptionViewGUI::OnUpdate() {
    const InputDevices* devices = InputDevices::Current();
    const Scene* scene = GetScene();
    // A key that ended the line before these options came must not also pick one of them.
    if (!keyboardNavigation || !optionsInHand_ || choiceMade || !devices || !scene ||
        scene->FrameCount() <= arrivedFrame_ || !OwnsKeyboard())
        return;
    const KeyboardSelection::Buttons buttons = [this] { return NavigableButtons(); };
    // Confirm is tried only when Move did nothing, so one update never both moves the selection
    // and presses a button.
    if (!selection_.Move(*devices, buttons))
        selection_.Confirm(*devices, buttons);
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
    // The hook is static and would otherwise outlast this handler.
    LineLoader::optionViewSavesState = nullptr;
}

void OptionHandler::RunLine(const script::Line&, std::function<void()> done) {
    // Lines are finished at once, as this view shows only options and must not hold the runner up.
    done();
}

void OptionHandler::RunOptions(const std::vector<script::Option>& dialogueOptions,
                               std::function<void(int)> onOptionSelected) {
    if (YarnOptionViewGUI* view = activeOptionView.Get()) {
        view->ResolveOps(dialogueOptions, std::move(onOptionSelected));
        return;
    }
    // During a testimony the dialogue box answers the options itself.
    if (auto* state = GameStateHandler::instance.Get(); state && state->gameState.testimony)
        return;
    // No screen was opened for these options: the script waits, and the author learns where.
    std::string node;
    if (auto* runner = DialogueRunner::instance.Get())
        node = runner->CurrentNodeName();
    std::string message = "an option set in node " + node +
                          " arrived with no option screen open (a command such as LoadNPC or "
                          "Confirmation opens one); the script waits";
    // The key includes the node name, so a node visited repeatedly is reported once while other
    // nodes still get their own report.
    if (Log::Once("options-without-view:" + node, message))
        GameEvents::Emit("error", {{"message", message}, {"node", node}});
}

CORVANE_COMPONENT(OptionHandler);

} // namespace corvane::game
