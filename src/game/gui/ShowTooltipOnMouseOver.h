#pragma once
// Shows a tooltip box while the pointer rests on a control. The box is a vertical layout that
// grows with its text; because a changed text alone does not make it measure itself again, the
// tooltip nudges the layout's spacing for one frame after it fills in the message.

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"
#include "engine/gui/PointerEvents.h"

#include <string>

namespace corvane {
class Text;
class VerticalLayoutGroup;
} // namespace corvane

namespace corvane::game {

class ShowTooltipOnMouseOver : public Component, public PointerListener {
public:
    /// The tooltip box.
    Ref<Object> tooltip;
    /// The text inside it.
    Ref<Text> textModule;
    /// What the tooltip says; authored, or set by its owner.
    std::string message;
    /// The vertical layout inside the box; found in `tooltip` when it first runs.
    Ref<VerticalLayoutGroup> rect;

    void Fields(FieldVisitor& f) override;

    unsigned ListensTo() const override { return POINTER_ENTER | POINTER_EXIT; }
    void OnPointerEnter(const PointerEvent&) override;
    void OnPointerExit(const PointerEvent&) override;

protected:
    void OnStart() override;

private:
    void FindLayout();
    Sequence Refresh();
};

} // namespace corvane::game
