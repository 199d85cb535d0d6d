#pragma once
// Keeps a click on a control from also advancing the dialogue: while the pointer rests on the
// control it holds one count of DialogueGUI::progressBlock, and gives it back when the pointer
// leaves or the control stops running under the pointer (disabled, hidden or destroyed).
// A control that cannot be clicked at the moment (a button made not interactable, such as the
// examination spots while a spot's lines play) has no click to guard, so it holds no count: the
// pointer left resting on it must not keep the player from going on.

#include "engine/core/Component.h"
#include "engine/gui/PointerEvents.h"

namespace corvane {
class Selectable;
}

namespace corvane::game {

class ButtonBlockProgress : public Component, public PointerListener {
public:
    /// True while the pointer is over the control.
    bool mousedOver = false;

    void Fields(FieldVisitor& f) override;

    unsigned ListensTo() const override { return POINTER_ENTER | POINTER_EXIT; }
    void OnPointerEnter(const PointerEvent&) override;
    void OnPointerExit(const PointerEvent&) override;

    /// Whether this control holds a count of the block now.
    bool Holding() const { return holding_; }

protected:
    void OnUpdate() override;
    void OnDisable() override;

private:
    /// Takes or gives back the count to match the pointer and the control's interactability.
    void Refresh();
    bool Clickable() const;

    bool holding_ = false;
};

} // namespace corvane::game
