/*
 * Turns a selected index around a list of choices and redraws the text window from it. The buttons
 * go through ShiftIndex, which redraws by itself; code that sets the options or the index directly
 * must call UpdateFields afterwards.
 */
#include "game/trial/DeductionField.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/gui/Button.h"
#include "engine/gui/Text.h"

namespace corvane::game {

CORVANE_COMPONENT(DeductionField);

namespace {

// Any distance from the list wraps, so a window wider than the list still shows choices.
int Wrap(int k, int m) {
    // C++ keeps the sign in %, so m is added before the second %: Wrap(-1, 4) goes -1, 3, 3. m
    // must not be 0; both callers rule that out first.
    return ((k % m) + m) % m;
}

} // namespace

void DeductionField::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("deductionModules", deductionModules);
    f("previousButton", previousButton);
    f("nextButton", nextButton);
}

void DeductionField::OnCreate() {
    Ref<DeductionField> self(this);
    if (Button* back = previousButton.Get())
        back->onClick.AddListener([self] {
            if (DeductionField* field = self.Get())
                field->ShiftIndex(-1);
        });
    if (Button* on = nextButton.Get())
        on->onClick.AddListener([self] {
            if (DeductionField* field = self.Get())
                field->ShiftIndex(1);
        });
}

void DeductionField::UpdateFields() {
    const int n = static_cast<int>(deductionModules.size());
    const int m = static_cast<int>(deductionOptions.size());
    for (int i = 0; i < n; ++i) {
        Text* text = deductionModules[size_t(i)].Get();
        if (!text)
            continue;
        // n / 2 puts the selection in the middle: with three elements, two choices and index 0,
        // the window shows choices 1, 0, 1.
        text->SetText(m == 0 ? std::string()
                             : deductionOptions[size_t(Wrap(selectedIndex + i - n / 2, m))]);
    }
}

void DeductionField::ShiftIndex(int shift) {
    const int m = static_cast<int>(deductionOptions.size());
    if (m == 0)
        return;
    selectedIndex = Wrap(selectedIndex + shift, m);
    UpdateFields();
}

std::string DeductionField::Selected() const {
    // This also covers an empty list, where index 0 is already out of range.
    if (selectedIndex < 0 || size_t(selectedIndex) >= deductionOptions.size())
        return "";
    return deductionOptions[size_t(selectedIndex)];
}

} // namespace corvane::game
