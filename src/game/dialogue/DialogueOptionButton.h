#pragma once
// A text button that stands for one option of a set, with a check mark beside its label: the
// talk topics show the mark on topics already heard. Lives on the button's object, as long as
// the button.

#include "engine/core/Ref.h"
#include "game/gui/TextButton.h"

namespace corvane::game {

class DialogueOptionButton : public TextButton {
public:
    /// The check mark, shown or hidden by the screen that owns the button.
    Ref<Object> checkmark;

    void Fields(FieldVisitor& f) override;
};

} // namespace corvane::game
