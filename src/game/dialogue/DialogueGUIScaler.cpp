/*
 * Keeps a dialogue rectangle as wide as its target height and aspect ratio ask, capped by the
 * parent's width less the margins, sizing it on enable and again whenever a per-frame check finds
 * either width changed.
 */
#include "game/dialogue/DialogueGUIScaler.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Object.h"
#include "engine/gui/LayoutRebuilder.h"
#include "engine/gui/RectTransform.h"

#include <algorithm>

namespace corvane::game {

void DialogueGUIScaler::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("targetHeight", targetHeight);
    f("sideMargin", sideMargin);
    f("aspectRatio", aspectRatio);
}

void DialogueGUIScaler::Apply() {
    auto* rect = GetObject()->GetComponent<RectTransform>();
    if (!rect)
        return;
    RectTransform* parent = rect->ParentRect();
    float parentWidth = parent ? parent->LocalRect().width : rect->LocalRect().width;
    // With a height of 200, a ratio of 5, margins of 20 and a parent 900 wide, 1000 is cut to 860.
    // Only the width is set; the height stays as it was.
    float width = std::min(targetHeight * aspectRatio, parentWidth - 2 * sideMargin);
    rect->SetSizeWithCurrentAnchors(0, width);
    appliedParentWidth_ = parentWidth;
    // Read back rather than copied from `width`, so that OnUpdate compares like with like and a
    // rounding difference cannot trigger a resize every frame.
    appliedWidth_ = rect->LocalRect().width;
}

void DialogueGUIScaler::OnEnable() {
    Apply();
}

void DialogueGUIScaler::OnUpdate() {
    // Whenever the rectangle's dimensions change (the screen or the parent resized), size again.
    auto* rect = GetObject()->GetComponent<RectTransform>();
    if (!rect)
        return;
    RectTransform* parent = rect->ParentRect();
    float parentWidth = parent ? parent->LocalRect().width : appliedParentWidth_;
    if (parentWidth != appliedParentWidth_ || rect->LocalRect().width != appliedWidth_)
        Apply();
}

void DialogueGUIScaler::OnDisable() {
    appliedParentWidth_ = appliedWidth_ = -1;
    if (auto* rect = GetObject()->GetComponent<RectTransform>())
        LayoutRebuilder::MarkForRebuild(rect);
}

CORVANE_COMPONENT(DialogueGUIScaler);

} // namespace corvane::game
