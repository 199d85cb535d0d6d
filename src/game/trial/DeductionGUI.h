#pragma once
// The deduction screen (the "Deduction" element): the player completes a statement by turning
// fields like the wheels of a combination lock, under the question, and presses confirm. The
// phrase built from the shown fields' choices (each followed by a space, in lower case) is
// compared with the text of the script's option 0 in lower case: when it contains it, option
// 0 is taken, otherwise option 1. The screen stays up while the script answers, so the player
// can try again with the fields as they left them, until "DeductionHide" takes it away.
//
// The fields' choices come from `loadedDeductions`, which "SetDeductionField" fills and
// "ClearDeductionFields" empties; it outlives the screen, so a screen loaded again (or by the
// restore) shows the same fields. Each confirm is reported as a "deduction" event with the
// phrase and whether it was right. The question and the field texts live in the game record
// (`deduction`, `deductionFields`); the screen itself is not saved.

#include "engine/core/Ref.h"
#include "game/dialogue/YarnOptionViewGUI.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvane {
class Button;
class Text;
} // namespace corvane

namespace corvane::game {

class DeductionField;

class DeductionGUI : public YarnOptionViewGUI {
public:
    /// One field as the script set it: its choices joined by ",", none for an index the
    /// script skipped, and the index of its starting choice.
    using FieldText = std::pair<std::optional<std::string>, int>;

    /// The loaded screen, or none.
    static inline Ref<DeductionGUI> instance;
    /// Every field the script has set, by index.
    static inline std::vector<FieldText> loadedDeductions;

    /// Authored: the screen's fields in order, the question and the confirm button.
    std::vector<Ref<DeductionField>> deductionFields;
    Ref<Text> question;
    Ref<Button> confirmButton;
    /// The expected answer in lower case; empty until the first option set.
    std::string solution;
    /// Where a confirm reports: the callback of the option set in hand.
    OptionSelected nextAction;
    /// False until the first option set has been received.
    bool init = false;

    void Fields(FieldVisitor& f) override;

    /// Waits one frame.
    Sequence Show() override;
    /// Destroys the screen, then waits one frame.
    Sequence Hide() override;
    /// The first option set fills the fields and takes the solution from option 0; every set
    /// keeps its callback for the confirm button. Later sets change nothing else.
    void ResolveOptions(const std::vector<script::Option>& dialogueOptions,
                        OptionSelected onOptionSelected) override;
    /// Shows field i with the choices of `loadedDeductions[i]` and hides the rest. A field set
    /// beyond the screen's fields, or skipped, is reported.
    void LoadDeductions();
    /// Reports 0 when the phrase of the shown fields contains the solution, else 1. A press
    /// after a report and before the script's next options does nothing.
    void Confirm();
    /// The shown fields' selected choices, each followed by one space, in lower case.
    std::string Phrase() const;
    /// Turns the shown fields so that the phrase contains the solution, when some choices do:
    /// consecutive fields from the first one that can start it. False (nothing turned) when
    /// no choices make it.
    bool TurnToSolution();
    /// Turns the shown fields, one after another, until the phrase no longer contains the
    /// solution.
    void TurnAwayFromSolution();

    /// "DeductionHide": clears the record's question and fields and takes the screen away
    /// (the fields of `loadedDeductions` stay). Without a screen it is reported.
    static void YarnHide();

protected:
    void OnCreate() override;
    /// The automated choice: the fields are first turned to give its answer (to the solution
    /// for option 0, away from it for option 1, where they can), then it is reported as a
    /// "deduction" event.
    void ResolveOption(const OptionSelected& onOptionSelected, int param) override;

private:
    std::vector<DeductionField*> ShownFields() const;
};

} // namespace corvane::game
