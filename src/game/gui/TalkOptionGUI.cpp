/*
 * Turns a set of dialogue options into topic buttons and reports the chosen one by its index in
 * the full set. ResolveOptions filters the set into `options` and binds the buttons; a click then
 * runs ResolveOption, which marks the topic seen and passes the choice to the base class. The
 * automated path ends in the same ResolveOption: AutoInit picks `autoTalkIndex`, AutoResolve asks
 * it after a pause. The progress of that walk lives in the game state, so it carries over from one
 * option set to the next.
 */
#include "game/gui/TalkOptionGUI.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Object.h"
#include "engine/gui/Button.h"
#include "engine/gui/Text.h"
#include "game/TextCase.h"
#include "game/dialogue/DialogueOptionButton.h"
#include "game/gui/GUIElementInstance.h"
#include "game/state/GameStateHandler.h"

#include <algorithm>
#include <cctype>

namespace corvane::game {

CORVANE_COMPONENT(TalkOptionGUI);

namespace {

constexpr int STYLE_NORMAL = 0;
constexpr int STYLE_ITALIC = 2;

} // namespace

void TalkOptionGUI::Fields(FieldVisitor& f) {
    YarnOptionViewGUI::Fields(f);
    f("buttons", buttons);
}

void TalkOptionGUI::OnCreate() {
    instance = this;
}

Sequence TalkOptionGUI::Show() {
    co_await WaitFrame();
}

Sequence TalkOptionGUI::Hide() {
    GUIElementInstance::DestroyElement(this);
    co_await WaitFrame();
}

// Both the reading and the writing of marks go through this, so they agree on the key. Without a
// live state the name is empty.
std::string TalkOptionGUI::MarkOccupant() {
    const GameState* state = GameStateHandler::LiveOrNone();
    return state ? state->GetOccupantOverride(state->location).first : std::string();
}

// Each entry keeps its index in the full set, because buttons and options stop lining up once one
// is unavailable: with option 1 of three unavailable, the second button reports 2. Options beyond
// the number of buttons get no button.
void TalkOptionGUI::ResolveOptions(const std::vector<script::Option>& dialogueOptions,
                                   OptionSelected onOptionSelected) {
    choiceMade = false;
    options.clear();
    for (size_t i = 0; i < dialogueOptions.size(); ++i)
        if (dialogueOptions[i].available)
            options.emplace_back(dialogueOptions[i].line.text, int(i));

    const GameState* state = GameStateHandler::LiveOrNone();
    const std::string occupant = MarkOccupant();
    for (size_t b = 0; b < buttons.size(); ++b) {
        DialogueOptionButton* slot = buttons[b].Get();
        if (!slot)
            continue;
        if (b >= options.size()) {
            slot->GetObject()->SetActive(false);
            continue;
        }
        const auto& [text, index] = options[b];
        // The mark is looked up by location, occupant and the exact option text, the same three
        // values ResolveOption stores, so a reworded topic counts as unheard.
        const bool seen = b + 1 != options.size() && text.find("(ARGUMENT)") == std::string::npos &&
                          state && state->IsConvoSeen(state->location, occupant, text);
        if (Object* mark = slot->checkmark.Get())
            mark->SetActive(seen);
        slot->GetObject()->SetActive(true);
        if (Text* label = slot->textModule.Get()) {
            label->SetText(text);
            // Matches "back" anywhere in the text and in any letter case, so "Go back" is upright
            // too.
            label->SetStyle(ToLowerText(text).find("back") != std::string::npos ? STYLE_NORMAL
                                                                                : STYLE_ITALIC);
        }
        if (Button* button = slot->button.Get()) {
            // Cleared first so that actions from an earlier set do not pile up on the button. The
            // new action holds its own copies of the callback and index, which must outlive this
            // call.
            ClearChoiceActions(button);
            AddChoiceAction(button, [this, onOptionSelected, index = index] {
                ResolveOption(onOptionSelected, index);
            });
        }
    }
}

void TalkOptionGUI::ResolveOption(const OptionSelected& onOptionSelected, int param) {
    // Only the choice that counts marks its topic: a second click in the same frame is no choice.
    auto entry = std::find_if(options.begin(), options.end(),
                              [param](const auto& e) { return e.second == param; });
    // `param` is an option index, not a button position, hence the search by the stored index. An
    // index that is not among the available options marks nothing but is still passed on.
    if (!choiceMade && entry != options.end())
        if (GameState* state = GameStateHandler::LiveOrNone())
            state->MarkConvoSeen(state->location, MarkOccupant(), entry->first);
    YarnOptionViewGUI::ResolveOption(onOptionSelected, param);
}

void TalkOptionGUI::AutoInit(const std::vector<script::Option>& dialogueOptions,
                             const OptionSelected&) {
    GameState* state = GameStateHandler::LiveOrNone();
    if (!state)
        return;
    const int count = int(dialogueOptions.size());
    // A script may lead every topic back to this menu instead of to the hub; once every topic
    // has been asked, the walk leaves by the way back so the hub can go on.
    if (state->autoNPCTalkDone && !state->autoOptionInit) {
        state->autoTalkIndex = count - 1;
        return;
    }
    // The walk is under way, so it moves on from the topic asked last time.
    if (state->autoOptionInit) {
        // A saved index may be anything: one outside the menu starts the walk over.
        state->autoTalkIndex = state->autoTalkIndex < 0 || state->autoTalkIndex >= count
                                   ? 0
                                   : state->autoTalkIndex + 1;
    } else {
        state->autoOptionInit = true;
        state->autoTalkIndex = 0;
    }
    // Skips unavailable topics: with five options, index 2 unavailable and 3 available, the walk
    // stops at 3. Reaching the last index ends the walk without checking whether that option is
    // available, and clearing `autoOptionInit` sends the next set into the early return above.
    while (state->autoTalkIndex >= 0 && state->autoTalkIndex < count &&
           !dialogueOptions[size_t(state->autoTalkIndex)].available) {
        state->autoTalkIndex += 1;
        if (state->autoTalkIndex >= count - 1) {
            state->autoNPCTalkDone = true;
            state->autoOptionInit = false;
            break;
        }
    }
}

// The options and the callback are taken by value because they are used after the wait, when the
// caller's own may be gone.
Sequence TalkOptionGUI::AutoResolve(std::vector<script::Option> dialogueOptions,
                                    OptionSelected onOptionSelected) {
    co_await WaitSeconds(0.5);
    GameState* state = GameStateHandler::LiveOrNone();
    if (!state)
        co_return;
    const int count = int(dialogueOptions.size());
    // Here the whole text must be "back", unlike the label style. With five options ending in
    // "Back" the limit is 5 - 1 - 1 = 3, so asking topic 3, the last real one, already ends the
    // walk; without it the limit is 4.
    const int back = count > 0 && ToLowerText(dialogueOptions.back().line.text) == "back" ? 1 : 0;
    if (state->autoTalkIndex >= count - 1 - back) {
        state->autoNPCTalkDone = true;
        state->autoOptionInit = false;
    }
    ResolveOption(onOptionSelected, state->autoTalkIndex);
}

} // namespace corvane::game
