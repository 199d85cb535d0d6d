/*
 * Runs a deduction from the script's options to the answer it reports. The first ResolveOptions
 * loads the fields and the solution; each one stores a callback and reopens Confirm, which tests
 * Phrase for the solution and calls back with 0 or 1. The automated path turns the same fields
 * first, by a backtracking search over their choices, and then answers through the base class. The
 * choiceMade flag keeps both paths from reporting an option set twice.
 */
#include "game/trial/DeductionGUI.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Object.h"
#include "engine/gui/Button.h"
#include "engine/gui/Text.h"
#include "game/GameEvents.h"
#include "game/TextCase.h"
#include "game/dialogue/AutomatedTester.h"
#include "game/dialogue/ScriptBindings.h"
#include "game/gui/GUIElementInstance.h"
#include "game/state/GameStateHandler.h"
#include "game/trial/DeductionField.h"
#include "game/trial/ScriptFault.h"

#include <algorithm>

namespace corvane::game {

CORVANE_COMPONENT(DeductionGUI);

namespace {

// Returns at least one entry, since the text after the last comma is added even when empty: "a,,b"
// gives "a", "" and "b". Spaces around commas stay part of the choice.
std::vector<std::string> SplitChoices(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t comma = text.find(','); comma != std::string::npos; comma = text.find(',', start)) {
        parts.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

} // namespace

void DeductionGUI::Fields(FieldVisitor& f) {
    YarnOptionViewGUI::Fields(f);
    f("deductionFields", deductionFields);
    f("question", question);
    f("confirmButton", confirmButton);
}

void DeductionGUI::OnCreate() {
    instance = this;
    // The player tries again on the same screen.
    dontHideOnChoice = true;
    if (Button* button = confirmButton.Get()) {
        Ref<DeductionGUI> self(this);
        button->onClick.AddListener([self] {
            if (DeductionGUI* view = self.Get())
                view->Confirm();
        });
    }
}

Sequence DeductionGUI::Show() {
    co_await WaitFrame();
}

Sequence DeductionGUI::Hide() {
    GUIElementInstance::DestroyElement(this);
    co_await WaitFrame();
}

void DeductionGUI::ResolveOptions(const std::vector<script::Option>& dialogueOptions,
                                  OptionSelected onOptionSelected) {
    // Cleared for every set, not just the first, or Confirm would ignore the player's second try.
    choiceMade = false;
    if (!init) {
        LoadDeductions();
        solution = dialogueOptions.empty() ? std::string()
                                           : ToLowerText(dialogueOptions.front().line.text);
    }
    nextAction = std::move(onOptionSelected);
    init = true;
}

void DeductionGUI::LoadDeductions() {
    std::string skipped;
    int skips = 0;
    for (size_t i = 0; i < deductionFields.size(); ++i) {
        DeductionField* field = deductionFields[i].Get();
        if (!field)
            continue;
        // An index past the end of loadedDeductions is merely unused and hides its field quietly;
        // an empty optional inside the list is a gap, which is hidden and also reported.
        const bool set = i < loadedDeductions.size() && loadedDeductions[i].first.has_value();
        if (i < loadedDeductions.size() && !set) {
            skipped += (skipped.empty() ? "" : ", ") + std::to_string(i);
            ++skips;
        }
        // Hiding has a meaning beyond looks: Phrase and ShownFields pass over inactive fields, so
        // a hidden one adds nothing to the answer.
        field->GetObject()->SetActive(set);
        if (!set)
            continue;
        field->deductionOptions = SplitChoices(*loadedDeductions[i].first);
        const int count = static_cast<int>(field->deductionOptions.size());
        // SplitChoices never returns an empty list, so count - 1 is at least 0 and the clamp
        // bounds are in order. A start of 5 among three choices becomes 2.
        field->selectedIndex = std::clamp(loadedDeductions[i].second, 0, count - 1);
        field->UpdateFields();
    }
    // One message for the whole screen, however many fields are amiss.
    std::string fault;
    // With five entries and three fields this names index 4 and a screen of 3.
    if (loadedDeductions.size() > deductionFields.size())
        fault = "fields are set up to index " + std::to_string(loadedDeductions.size() - 1) +
                " but the screen has " + std::to_string(deductionFields.size()) +
                "; those past it are not shown";
    if (skips > 0)
        fault +=
            (fault.empty() ? "" : "; ") +
            (skips == 1 ? "field " + skipped + " was never set (a later one was) and is hidden"
                        : "fields " + skipped + " were never set (a later one was) and are hidden");
    if (!fault.empty())
        ReportScriptFault("Deduction: " + fault);
}

// Fields showing "The butler" and "did it" give "the butler did it ", with the trailing space
// kept. The solution was put in lower case as well, so letter case never decides the answer.
std::string DeductionGUI::Phrase() const {
    std::string phrase;
    for (const Ref<DeductionField>& ref : deductionFields) {
        const DeductionField* field = ref.Get();
        if (field && field->GetObject()->ActiveSelf())
            phrase += field->Selected() + " ";
    }
    return ToLowerText(phrase);
}

void DeductionGUI::Confirm() {
    // One report per option set: the script has not offered its next options yet.
    if (choiceMade || !nextAction)
        return;
    const std::string phrase = Phrase();
    // The solution may sit anywhere in the phrase, so fields before or after it can hold any
    // choice.
    const bool correct = phrase.find(solution) != std::string::npos;
    // Marked as chosen, so that the keys go back to the dialogue while the script answers.
    choiceMade = true;
    GameEvents::Emit("deduction", {{"phrase", phrase}, {"correct", correct}});
    // The callback may run the script on at once, which can offer the next options.
    OptionSelected report = nextAction;
    // It is called through a copy because ResolveOptions may replace nextAction during the call.
    // choiceMade has to be set before this point: set afterwards, it would undo the reset made by
    // a new option set and block its confirm.
    report(correct ? 0 : 1);
}

void DeductionGUI::ResolveOption(const OptionSelected& onOptionSelected, int param) {
    if (!choiceMade) {
        // The automated player turns the fields as a player would before confirming, so that
        // the screen and the report show the answer it gives.
        const bool solved = Phrase().find(solution) != std::string::npos;
        if (param == 0 && !solved)
            TurnToSolution();
        else if (param != 0 && solved)
            TurnAwayFromSolution();
        // "correct" follows the option being taken, not the phrase, which may be unchanged when no
        // turn could produce the wanted answer.
        GameEvents::Emit("deduction",
                         {{"phrase", Phrase()}, {"correct", param == 0}, {"automated", true}});
    }
    YarnOptionViewGUI::ResolveOption(onOptionSelected, param);
}

namespace {

// Chooses, for the shown fields from `from` on, choices whose phrase starts with `rest` (the
// solution not yet matched, followed by the phrase's space); true when one was found.
bool Match(std::vector<DeductionField*>& fields, size_t from, const std::string& rest,
           std::vector<int>& picks) {
    // Nothing is left to match, so the remaining fields keep their choices and get no entry in
    // picks.
    if (rest.empty())
        return true;
    if (from == fields.size())
        return false;
    const std::vector<std::string>& choices = fields[from]->deductionOptions;
    for (size_t c = 0; c < choices.size(); ++c) {
        const std::string word = ToLowerText(choices[c]) + " ";
        // The solution may end inside a field's choice.
        const bool ends = word.compare(0, rest.size(), rest) == 0;
        // For the solution "the butler", the choice "The" becomes "the " and leaves "butler" for
        // the next field; there "butler " begins with all that is left, so the search ends.
        if (ends || rest.compare(0, word.size(), word) == 0) {
            picks.push_back(int(c));
            if (ends || Match(fields, from + 1, rest.substr(word.size()), picks))
                return true;
            // Takes back a choice that fitted here but left the later fields without a match, so
            // that picks holds one entry per field matched so far.
            picks.pop_back();
        }
    }
    return false;
}

} // namespace

// Takes the same fields in the same order as Phrase, which Match depends on when it joins
// neighbouring choices.
std::vector<DeductionField*> DeductionGUI::ShownFields() const {
    std::vector<DeductionField*> shown;
    for (const Ref<DeductionField>& ref : deductionFields)
        if (DeductionField* field = ref.Get(); field && field->GetObject()->ActiveSelf())
            shown.push_back(field);
    return shown;
}

bool DeductionGUI::TurnToSolution() {
    std::vector<DeductionField*> shown = ShownFields();
    // The solution may begin at a later field, so each one is tried as the first; a match has to
    // begin at the start of a choice.
    for (size_t start = 0; start < shown.size(); ++start) {
        std::vector<int> picks;
        std::vector<DeductionField*> rest(shown.begin() + long(start), shown.end());
        if (!Match(rest, 0, solution, picks))
            continue;
        // picks[i] belongs to rest[i], counted from start and not from the first shown field.
        // Turning waits until the whole match is known, so a failed search leaves the screen
        // untouched.
        for (size_t i = 0; i < picks.size(); ++i) {
            rest[i]->selectedIndex = picks[i];
            rest[i]->UpdateFields();
        }
        return true;
    }
    return false;
}

void DeductionGUI::TurnAwayFromSolution() {
    for (DeductionField* field : ShownFields()) {
        // Tries every other choice of one field while the rest stay put. With three choices from
        // index 1 it tries 2 and 0, and the extra turn below completes the circle back to 1.
        for (size_t turns = 1; turns < field->deductionOptions.size(); ++turns) {
            field->ShiftIndex(1);
            if (Phrase().find(solution) == std::string::npos)
                return;
        }
        field->ShiftIndex(1); // back where it was
    }
}

void DeductionGUI::YarnHide() {
    // The record is cleared before the screen is looked for, so this happens even when there is
    // none to hide.
    if (GameState* state = GameStateHandler::LiveOrNone()) {
        state->deduction.clear();
        state->deductionFields.clear();
    }
    DeductionGUI* view = instance.Get();
    if (!view || view->IsDestroyed()) {
        ReportScriptFault("DeductionHide: no deduction is on screen");
        return;
    }
    view->StartSequence(view->Hide());
}

CORVANE_SCRIPT_COMMAND("DeductionHide", DeductionGUI::YarnHide);

} // namespace corvane::game
