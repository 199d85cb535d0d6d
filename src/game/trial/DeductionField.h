#pragma once
// One wheel of a deduction: a list of choices, one of them selected, shown through a window of
// text elements centred on the selected choice (for three elements: the one before, the
// selected one and the one after). The window wraps around the ends of the list. The field's
// scroll buttons turn it one choice back or on. Lives as long as its deduction screen.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

#include <string>
#include <vector>

namespace corvane {
class Button;
class Text;
} // namespace corvane

namespace corvane::game {

class DeductionField : public Component {
public:
    /// Authored: the window's text elements, in order; the middle one shows the selection.
    std::vector<Ref<Text>> deductionModules;
    /// Authored: the buttons that turn the field one choice back and one on.
    Ref<Button> previousButton;
    Ref<Button> nextButton;
    /// The field's choices.
    std::vector<std::string> deductionOptions;
    /// Always within 0 to the number of choices − 1 while there are choices.
    int selectedIndex = 0;

    void Fields(FieldVisitor& f) override;

    /// Shows the window of choices around the selected one; with no choices every element is
    /// empty.
    void UpdateFields();
    /// Turns the field by `shift` choices, wrapping around the ends, and shows it.
    void ShiftIndex(int shift);
    /// The selected choice, or "" without choices.
    std::string Selected() const;

protected:
    void OnCreate() override;
};

} // namespace corvane::game
