#pragma once
// The interpret prompt (the "Interpret Prompt" element): the player reads a witness by logic,
// intuition or empathy, one fixed button each. The script gives two options: the text of the
// first names the right approach, the second is the branch for a wrong one. The button of the
// approach option 0 names takes option 0 (and plays "Success", lifting the headline); the other
// two take option 1. When option 0 names none of the approaches every button takes option 1.
//
// It is also the base of the elocution prompt, which keeps its button row and its handling of
// a correct answer. Each choice is reported as an "interpret" event with the approach and
// whether it was right. Lives from "InterpretPrompt" until its choice, after which it destroys
// itself; nothing of it is saved.

#include "engine/core/Ref.h"
#include "game/dialogue/YarnOptionViewGUI.h"

#include <string>
#include <vector>

namespace corvane {
class Button;
}

namespace corvane::game {

class InterpretGUI : public YarnOptionViewGUI {
public:
    static constexpr const char* LOGIC = "Logic";
    static constexpr const char* INTUITION = "Intuition";
    static constexpr const char* EMPATHY = "Empathy";

    /// Authored: the prompt's buttons in order; for the interpret prompt Logic, Intuition and
    /// Empathy.
    std::vector<Ref<Button>> buttons;

    void Fields(FieldVisitor& f) override;

    /// Whether choosing option `param` is the right answer: option 0 here.
    virtual bool isCorrect(int param) const;
    /// 0, 1 or 2 for "Logic", "Intuition" or "Empathy" in any letter case; -1 for anything else.
    virtual int GetIndex(const std::string& option) const;

    /// Waits one frame: the prompt shows from its load.
    Sequence Show() override;
    /// Waits one frame, then destroys the prompt.
    Sequence Hide() override;
    /// Gives the approach named by option 0 option 0 and the other buttons option 1.
    void ResolveOptions(const std::vector<script::Option>& dialogueOptions,
                        OptionSelected onOptionSelected) override;
    /// A right answer first plays "Success" and lifts the headline; then the base's one-choice
    /// report. Only the first choice of an option set is reported.
    void ResolveOption(const OptionSelected& onOptionSelected, int param) override;
    /// Starts the automated walk afresh, plays "Success" and starts lifting a "Typewriter"
    /// headline that hovers (not waited for).
    void CorrectSolution();

protected:
    /// Reports a choice that is about to be taken; `param` the option, `button` the button
    /// pressed (-1 for a choice made without one, as the automated playthrough makes).
    virtual void ReportChoice(int param, int button);
    /// Which button the next ResolveOption comes from; -1 when it comes from no button.
    int pressedButton_ = -1;

private:
    /// The button option 0 names, or -1.
    int rightButton_ = -1;
};

} // namespace corvane::game
