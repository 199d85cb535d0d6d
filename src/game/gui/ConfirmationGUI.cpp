#include "game/gui/ConfirmationGUI.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Object.h"
#include "engine/gui/Button.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/Text.h"
#include "engine/services/Log.h"
#include "game/dialogue/AutomatedTester.h"
#include "game/dialogue/DialogueGUI.h"
#include "game/gui/GUIElementInstance.h"
#include "game/gui/TextButton.h"
#include "game/state/GameStateHandler.h"

#include <algorithm>

namespace corvane::game {

CORVANE_COMPONENT(ConfirmationGUI);

void ConfirmationGUI::Fields(FieldVisitor& f) {
    YarnOptionViewGUI::Fields(f);
    f("messageTextModule", messageTextModule);
    f("singleButton", singleButton);
    f("leftButton", leftButton);
    f("rightButton", rightButton);
}

Sequence ConfirmationGUI::Show() {
    Log::Info("Confirm");
    co_await WaitFrame();
}

Sequence ConfirmationGUI::Hide() {
    GUIElementInstance::DestroyElement(this);
    co_await WaitFrame();
}

void ConfirmationGUI::SetMessage(const std::string& message) {
    if (Text* text = messageTextModule.Get())
        text->SetText(message);
}

void ConfirmationGUI::ResolveOptions(const std::vector<script::Option>& dialogueOptions,
                                     OptionSelected onOptionSelected) {
    std::vector<std::string> answers;
    for (const script::Option& option : dialogueOptions)
        answers.push_back(option.line.text);
    Ask(onOptionSelected, answers);
}

void ConfirmationGUI::ResolveOptions(const std::string& message, OptionSelected onOptionSelected,
                                     std::vector<std::string> answers) {
    OptionsArrived(answers);
    SetMessage(message);
    Ask(onOptionSelected, answers);
}

void ConfirmationGUI::Ask(const OptionSelected& onOptionSelected,
                          const std::vector<std::string>& answers) {
    choiceMade = false;
    // Asking again before an answer keeps the one block the question holds.
    if (!blockHeld_) {
        ++DialogueGUI::progressBlock;
        blockHeld_ = true;
    }
    const size_t n = answers.size();
    auto bind = [&](TextButton* slot, int index) {
        if (!slot)
            return;
        if (Button* button = slot->button.Get()) {
            ClearChoiceActions(button);
            AddChoiceAction(button, [this, onOptionSelected, index] {
                ResolveOption(onOptionSelected, index);
            });
        }
        if (Text* label = slot->textModule.Get())
            label->SetText(answers[size_t(index)]);
    };
    if (n == 2) {
        bind(leftButton.Get(), 0);
        bind(rightButton.Get(), 1);
    }
    if (n == 1)
        bind(singleButton.Get(), 0);
    if (TextButton* slot = singleButton.Get())
        slot->GetObject()->SetActive(n == 1);
    for (TextButton* slot : {leftButton.Get(), rightButton.Get()})
        if (slot)
            slot->GetObject()->SetActive(n == 2);
    if (n == 2)
        ArrangeAnswers();
}

namespace {

RectTransform* RectOf(Component* component) {
    return component ? component->GetObject()->GetComponent<RectTransform>() : nullptr;
}

Text* LabelOf(const Ref<TextButton>& slot) {
    return slot ? slot->textModule.Get() : nullptr;
}

} // namespace

void ConfirmationGUI::ArrangeAnswers() {
    // The two buttons side by side are made for "Yes" and "No". Answers that those buttons
    // would only show wrapped or shrunk (an argument's sentences) go one above the other across the
    // panel, both at the one size at which the longer fits, and the panel grows by a button's
    // height. The panel is centred on its anchors, so its size is its width.
    Text* left = LabelOf(leftButton);
    Text* right = LabelOf(rightButton);
    RectTransform* leftRect = RectOf(leftButton.Get());
    RectTransform* rightRect = RectOf(rightButton.Get());
    Object* panelObject = leftRect ? leftRect->GetObject()->Parent() : nullptr;
    RectTransform* panel = panelObject ? panelObject->GetComponent<RectTransform>() : nullptr;
    if (!left || !right || !leftRect || !rightRect || !panel || stacked_)
        return;
    auto tooLong = [](Text* label) {
        return label->Layout().lines.size() > 1 ||
               label->FittingFontSize(label->GetText()) < label->MaxFontSize();
    };
    if (!tooLong(left) && !tooLong(right))
        return;
    stacked_ = true;

    constexpr float SIDE_MARGIN = 60, GAP = 24;
    const Vec2 size = rightRect->SizeDelta();
    const float extra = size.y + GAP;
    panel->SetSizeDelta(panel->SizeDelta() + Vec2{0, extra});
    if (RectTransform* message = RectOf(messageTextModule.Get())) {
        message->SetSizeDelta(message->SizeDelta() - Vec2{0, extra});
        message->SetAnchoredPosition(message->AnchoredPosition() + Vec2{0, extra / 2});
    }
    const float bottom = rightRect->AnchoredPosition().y;
    for (RectTransform* rect : {leftRect, rightRect})
        rect->SetSizeDelta({panel->SizeDelta().x - 2 * SIDE_MARGIN, size.y});
    leftRect->SetAnchoredPosition({0, bottom + extra});
    rightRect->SetAnchoredPosition({0, bottom});

    const int common =
        std::min(left->FittingFontSize(left->GetText()), right->FittingFontSize(right->GetText()));
    for (Text* label : {left, right}) {
        label->SetAutoSize(false);
        label->SetFontSize(common);
    }
}

void ConfirmationGUI::ResolveOption(const OptionSelected& onOptionSelected, int param) {
    if (!choiceMade && blockHeld_) {
        --DialogueGUI::progressBlock;
        blockHeld_ = false;
    }
    YarnOptionViewGUI::ResolveOption(onOptionSelected, param);
}

void ConfirmationGUI::OnDestroy() {
    // A question taken away unanswered (a load clears the GUI) must not keep the dialogue held.
    if (blockHeld_) {
        --DialogueGUI::progressBlock;
        blockHeld_ = false;
    }
    YarnOptionViewGUI::OnDestroy();
}

void ConfirmationGUI::AutoInit(const std::vector<script::Option>&, const OptionSelected&) {
    if (GameStateHandler* handler = GameStateHandler::instance.Get())
        handler->gameState.autoOptionInit = false;
}

Sequence ConfirmationGUI::AutoResolve(std::vector<script::Option> dialogueOptions,
                                      OptionSelected onOptionSelected) {
    co_await WaitSeconds(0.5);
    // The authored walk takes the first answer; a run that asks for another choosing policy
    // (to reach the other answers of a script) answers by it here too.
    ResolveOption(onOptionSelected, AutomatedTester::PolicyChoice(dialogueOptions).value_or(0));
}

} // namespace corvane::game
