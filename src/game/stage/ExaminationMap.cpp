/*
 * Turns a set of script options into clickable spots on a map and reports the pick back through
 * the base option view. When options arrive, each text is split into tags, and the spots with a
 * matching tag have their buttons enabled and wired to that option's index; a "Back" option does
 * the same for the back button. A pick switches the controls off before it is reported. Examined
 * marks are kept in the live game record, which also holds the counter that an automated
 * playthrough uses in place of a click.
 */
#include "game/stage/ExaminationMap.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Object.h"
#include "engine/gui/AlphaGroup.h"
#include "engine/gui/Button.h"
#include "engine/gui/Image.h"
#include "game/GameEvents.h"
#include "game/TextCase.h"
#include "game/stage/ExaminationButton.h"
#include "game/state/GameStateHandler.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <set>

namespace corvane::game {

CORVANE_COMPONENT(ExaminationMap);

namespace {

// Splits on "|" without trimming: "desk|lamp" gives "desk" and "lamp", while "desk | lamp" keeps
// the blanks as part of the tags. A text without a bar comes back whole as a single tag.
std::set<std::string> TagsOf(const std::string& lowered) {
    std::set<std::string> tags;
    size_t start = 0;
    while (true) {
        size_t bar = lowered.find('|', start);
        tags.insert(
            lowered.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos)
            return tags;
        start = bar + 1;
    }
}

void SetInteractable(Button* button, bool interactable) {
    if (button)
        button->SetInteractable(interactable);
}

void SetGroupAlpha(AlphaGroup* group, float alpha) {
    if (group)
        group->SetAlpha(alpha);
}

AlphaGroup* GroupOf(const Button* button) {
    return button ? button->GetObject()->GetComponent<AlphaGroup>() : nullptr;
}

} // namespace

void ExaminationMap::Fields(FieldVisitor& f) {
    YarnOptionViewGUI::Fields(f);
    f("backButton", backButton);
    f("detectMagicButton", detectMagicButton);
    f("detectMagic", detectMagic);
}

void ExaminationMap::OnCreate() {
    backCGroup.Reset(GroupOf(backButton.Get()));
    detectCGroup.Reset(GroupOf(detectMagicButton.Get()));
    const GameState* state = GameStateHandler::LiveOrNone();
    if (Button* detect = detectMagicButton.Get()) {
        // The unlock is read here, at creation; the class does not look at it again while the map
        // exists. Without a live record the button stays hidden.
        detect->GetObject()->SetActive(state && state->detectMagicUnlocked);
        Ref<ExaminationMap> self(this);
        AddChoiceAction(detect, [self] {
            if (self)
                self->ToggleDetectMagic();
        });
    }
    if (Object* overlay = detectMagic.Get())
        overlay->SetActive(false);
}

void ExaminationMap::ToggleDetectMagic() {
    if (Object* overlay = detectMagic.Get())
        overlay->SetActive(!overlay->ActiveSelf());
}

std::string ExaminationMap::MarkOccupant(const std::string& location) {
    const GameState* state = GameStateHandler::LiveOrNone();
    return state ? state->GetOccupantOverride(location).first : "";
}

void ExaminationMap::OnButtonClick(ExaminationButton& button) {
    GameState* state = GameStateHandler::LiveOrNone();
    if (!state)
        return;
    const std::string occupant = MarkOccupant(state->location);
    // The mark is keyed by location, occupant and the spot's own tag, the same three values
    // ResolveOptions looks up, so both places must change together.
    state->MarkExamineSeen(state->location, occupant, button.examineTag);
    GameEvents::Emit(
        "examine-spot",
        {{"location", state->location}, {"occupant", occupant}, {"tag", button.examineTag}});
}

Sequence ExaminationMap::Show() {
    co_await WaitFrame();
}

Sequence ExaminationMap::Hide() {
    co_await WaitFrame();
}

void ExaminationMap::GatherButtons() {
    examinationButtons.clear();
    for (ExaminationButton* spot : GetObject()->GetComponentsInChildren<ExaminationButton>(true))
        examinationButtons.emplace_back(spot);
}

// Detect magic follows the back button: this turns both on when a "Back" option arrives and both
// off on a pick.
void ExaminationMap::SetBackControls(bool enabled) {
    SetInteractable(backButton.Get(), enabled);
    SetInteractable(detectMagicButton.Get(), enabled);
    SetGroupAlpha(backCGroup.Get(), enabled ? 1.0f : 0.0f);
    SetGroupAlpha(detectCGroup.Get(), enabled ? 1.0f : 0.0f);
}

void ExaminationMap::ResolveOptions(const std::vector<script::Option>& dialogueOptions,
                                    OptionSelected onOptionSelected) {
    choiceMade = false;
    GatherButtons();
    const GameState* state = GameStateHandler::LiveOrNone();
    const std::string location = state ? state->location : "";
    const std::string occupant = MarkOccupant(location);
    Ref<ExaminationMap> self(this);

    // Options are matched through the spots, so a map without spots leaves everything off.
    if (examinationButtons.empty())
        return;
    for (size_t i = 0; i < dialogueOptions.size(); ++i) {
        const int index = int(i);
        const std::string text = ToLowerText(dialogueOptions[i].line.text);
        const std::set<std::string> tags = TagsOf(text);
        // The walk does not stop at the first match, so one option can enable several spots, all
        // reporting the same index.
        for (const Ref<ExaminationButton>& spotRef : examinationButtons) {
            ExaminationButton* spot = spotRef.Get();
            if (!spot || !tags.count(ToLowerText(spot->examineTag)))
                continue;
            if (Button* button = spot->GetButton()) {
                button->SetInteractable(true);
                // Clearing first keeps actions from an earlier set of options, with their outdated
                // indices, from running too. If two options name the same spot, the later one
                // takes it over.
                ClearChoiceActions(button);
                // Added ahead of the choice action so that, run in that order, the spot is
                // recorded before the script moves on and can change the location.
                AddChoiceAction(button, [self, spotRef] {
                    if (self && spotRef)
                        self->OnButtonClick(*spotRef);
                });
                AddChoiceAction(button, [self, onOptionSelected, index] {
                    if (self)
                        self->ResolveOption(onOptionSelected, index);
                });
            }
            // Reached only for spots that an option names; the others keep their current icon.
            if (state && state->IsExamineSeen(location, occupant, spot->examineTag))
                if (Image* icon = spot->icon.Get())
                    icon->SetSprite(spot->examinedSprite);
        }
        // The whole text is compared here, not its tags, so "desk|back" leaves the back controls
        // alone.
        if (text == ToLowerText(BACK)) {
            SetBackControls(true);
            if (Button* back = backButton.Get()) {
                ClearChoiceActions(back);
                AddChoiceAction(back, [self, onOptionSelected, index] {
                    if (self)
                        self->ResolveOption(onOptionSelected, index);
                });
            }
        }
    }
}

void ExaminationMap::ResolveOption(const OptionSelected& onOptionSelected, int param) {
    // Controls go off before the choice is reported; in the reverse order, buttons enabled for a
    // next set of options during the report would be switched off again.
    SetBackControls(false);
    for (ExaminationButton* spot : GetObject()->GetComponentsInChildren<ExaminationButton>(true))
        SetInteractable(spot->GetButton(), false);
    YarnOptionViewGUI::ResolveOption(onOptionSelected, param);
}

void ExaminationMap::AutoInit(const std::vector<script::Option>&, const OptionSelected&) {
    GameState* state = GameStateHandler::LiveOrNone();
    if (!state)
        return;
    // The first visit sets the index to 0, and later ones step to 1, 2 and so on while the flag
    // stays set. Both values are in the game record, so the walk does not depend on this map
    // object surviving between visits.
    if (state->autoOptionInit) {
        // A saved index may be anything; stepping past the largest int starts the walk over.
        state->autoOptionIndex =
            state->autoOptionIndex < 0 || state->autoOptionIndex == std::numeric_limits<int>::max()
                ? 0
                : state->autoOptionIndex + 1;
    } else {
        state->autoOptionInit = true;
        state->autoOptionIndex = 0;
    }
}

Sequence ExaminationMap::AutoResolve(std::vector<script::Option> dialogueOptions,
                                     OptionSelected onOptionSelected) {
    co_await WaitSeconds(0.5);
    GameState* state = GameStateHandler::LiveOrNone();
    if (!state)
        co_return;
    // With 4 options, a saved 6 becomes 2 and a saved -1 becomes 3; adding `count` is needed
    // because % keeps the sign of a negative index.
    const int count = int(dialogueOptions.size());
    // An index from a save that lies outside this map's options wraps into them.
    const int index = count > 0 ? ((state->autoOptionIndex % count) + count) % count : 0;
    // Taking the last option ends the walk, so the next AutoInit starts again from 0.
    if (index >= count - 1)
        state->autoOptionInit = false;
    ResolveOption(onOptionSelected, index);
}

} // namespace corvane::game
