#pragma once
// A button whose label changes colour while the pointer is over it. The colour to return to is
// the label's colour when the component is created, so an owner that recolours the label later
// does not change what it returns to. Base of the dialogue option buttons; the move menu, the
// talk menu and the confirmation dialog use it too.

#include "engine/core/Colour.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/gui/PointerEvents.h"

namespace corvane {
class Button;
class Text;
} // namespace corvane

namespace corvane::game {

class TextButton : public Component, public PointerListener {
public:
    Ref<Button> button;
    /// The label.
    Ref<Text> textModule;
    /// The label's colour under the pointer; authored.
    Colour overColour = Colour::White();
    /// The label's colour otherwise; taken from the label when the component is created.
    Colour outColour = Colour::White();

    void Fields(FieldVisitor& f) override;

    unsigned ListensTo() const override { return POINTER_ENTER | POINTER_EXIT; }
    void OnPointerEnter(const PointerEvent&) override;
    void OnPointerExit(const PointerEvent&) override;

protected:
    void OnCreate() override;
};

} // namespace corvane::game
