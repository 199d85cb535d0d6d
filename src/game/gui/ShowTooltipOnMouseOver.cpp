/*
 * Shows a tooltip box with its message on pointer enter and hides it on pointer exit. OnStart
 * looks up the box's layout, Refresh looks again if that found nothing, and each enter starts a
 * Refresh that runs over two frames.
 */
#include "game/gui/ShowTooltipOnMouseOver.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/gui/LayoutGroup.h"
#include "engine/gui/Text.h"

namespace corvane::game {

CORVANE_COMPONENT(ShowTooltipOnMouseOver);

namespace {
// Small enough not to show, large enough to count as a change.
constexpr float SPACING_NUDGE = 0.1f;
} // namespace

void ShowTooltipOnMouseOver::Fields(FieldVisitor& f) {
    f("tooltip", tooltip);
    f("textModule", textModule);
    f("message", message);
    f("rect", rect);
}

void ShowTooltipOnMouseOver::FindLayout() {
    if (Object* box = tooltip.Get())
        rect.Reset(box->GetComponentInChildren<VerticalLayoutGroup>(true));
}

void ShowTooltipOnMouseOver::OnStart() {
    FindLayout();
}

void ShowTooltipOnMouseOver::OnPointerEnter(const PointerEvent&) {
    if (Object* box = tooltip.Get())
        box->SetActive(true);
    if (Text* text = textModule.Get())
        text->SetText(message);
    StartSequence(Refresh());
}

void ShowTooltipOnMouseOver::OnPointerExit(const PointerEvent&) {
    if (Object* box = tooltip.Get())
        box->SetActive(false);
}

// The old spacing is taken back off rather than restored from a saved copy, so overlapping runs
// cancel out: two quick enters add 0.1 twice and subtract it twice.
Sequence ShowTooltipOnMouseOver::Refresh() {
    if (!rect)
        FindLayout();
    if (!rect)
        co_return;
    rect->SetSpacing(rect->Spacing() + SPACING_NUDGE);
    co_await WaitFrame();
    // Checked again because the layout may have gone during the frame's wait.
    if (rect)
        rect->SetSpacing(rect->Spacing() - SPACING_NUDGE);
}

} // namespace corvane::game
