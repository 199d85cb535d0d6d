#pragma once
// Keeps a click on a control from also advancing the dialogue: while the pointer rests on the
// control it holds one count of DialogueGUI::progressBlock, and gives it back when the pointer
// leaves or the control stops running under the pointer (disabled, hidden or destroyed).

#include "engine/core/Component.h"
#include "engine/gui/PointerEvents.h"

namespace corvane::game {

class ButtonBlockProgress : public Component, public PointerListener {
public:
    /// True while the pointer is over the control.
    bool mousedOver = false;

    void Fields(FieldVisitor& f) override;

    unsigned ListensTo() const override { return POINTER_ENTER | POINTER_EXIT; }
    void OnPointerEnter(const PointerEvent&) override;
    void OnPointerExit(const PointerEvent&) override;

protected:
    void OnDisable() override;
};

} // namespace corvane::game
