/*
 * Works out sizes and positions of rectangles one axis at a time, axis 0 being horizontal and axis
 * 1 vertical. Groups place their children, fitters resize their own rectangle, and elements only
 * supply sizes. For a group, CalculateLayoutInput must run before SetLayout on the same axis,
 * because it fills the totals_ that SetLayout divides the room by. Setters merely mark the layout
 * dirty; the arranging happens in a later rebuild, or at once through RebuildNow.
 */
#include "engine/gui/LayoutGroup.h"

#include "engine/core/ComponentRegistry.h"

#include <algorithm>

namespace corvane {

CORVANE_COMPONENT(HorizontalLayoutGroup);
CORVANE_COMPONENT(VerticalLayoutGroup);
CORVANE_COMPONENT(LayoutElement);
CORVANE_COMPONENT(ContentSizeFitter);
CORVANE_COMPONENT(AspectRatioFitter);

namespace {

// A disabled or destroyed LayoutElement no longer exempts its child, which then comes back under
// the group. The cast relies on Parts().element holding a LayoutElement or null.
bool IgnoresLayout(const RectTransform& rect) {
    auto* e = static_cast<LayoutElement*>(rect.Parts().element);
    return e && e->Enabled() && !e->IsDestroyed() && e->ignoreLayout;
}

void FailUnless(FieldVisitor& f, bool ok, const char* field, const char* message) {
    if (f.Loading() && !ok)
        f.Fail(f.Pointer() + "/" + field, message);
}

} // namespace

void Padding::Fields(FieldVisitor& f) {
    f("left", left);
    f("right", right);
    f("top", top);
    f("bottom", bottom);
}

// ---- LayoutGroup ---------------------------------------------------------------------------

void LayoutGroup::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("padding", padding_);
    f("childAlignment", childAlignment_);
    int alignment = static_cast<int>(childAlignment_);
    // AlignmentOnAxis splits this number into row and column, so a value outside the range would
    // push children past the edge: 9 would be row 3, a factor of 1.5.
    FailUnless(f, alignment >= 0 && alignment <= 8, "childAlignment",
               "childAlignment must be 0 to 8 (upper left to lower right)");
}

void LayoutGroup::SetPadding(const Padding& padding) {
    if (padding_ == padding)
        return;
    padding_ = padding;
    SetDirty();
}

void LayoutGroup::SetChildAlignment(ChildAlignment alignment) {
    if (childAlignment_ == alignment)
        return;
    childAlignment_ = alignment;
    SetDirty();
}

RectTransform* LayoutGroup::OwnRect() const {
    return RectOf(GetObject());
}

void LayoutGroup::SetDirty() {
    if (auto* rect = OwnRect())
        rect->MarkLayoutDirty();
}

// Starts from the outermost enclosing group, since that group may decide this one's size.
// ForceRebuild returns without doing anything when a rebuild is already running.
void LayoutGroup::RebuildNow() {
    if (auto* rect = OwnRect())
        LayoutRebuilder::ForceRebuild(LayoutRebuilder::LayoutRoot(rect));
}

void LayoutGroup::OnEnable() {
    SetDirty();
}
// The totals of a disabled group no longer count in SizesOf, so the layout around it has to be
// worked out again as well.
void LayoutGroup::OnDisable() {
    SetDirty();
}

void LayoutGroup::OnUpdate() {
    // Reordering siblings tells no component, so the group notices it here: one pass over the
    // children, no layout unless something changed.
    uint64_t signature = 1469598103934665603ull;
    for (auto& child : GetObject()->Children()) {
        // Adding 1 for an active child makes showing and hiding change the signature. Objects are
        // aligned to more than one byte, so the sum cannot equal another child's address. The
        // multiplication after each xor makes the result depend on the order, which is how a swap
        // of two siblings is noticed.
        signature ^= reinterpret_cast<uintptr_t>(child.get()) + (child->ActiveSelf() ? 1 : 0);
        signature *= 1099511628211ull;
    }
    if (signature != childSignature_) {
        childSignature_ = signature;
        SetDirty();
    }
}

// Both the calculating and the placing pass take their children from here, so the two agree on who
// counts. A child left out takes up no room and no spacing.
std::vector<RectTransform*> LayoutGroup::LayoutChildren() const {
    std::vector<RectTransform*> out;
    for (auto& child : GetObject()->Children()) {
        if (!child->ActiveSelf() || child->IsDestroyed())
            continue;
        auto* rect = RectOf(child.get());
        if (rect && rect->Enabled() && !IgnoresLayout(*rect))
            out.push_back(rect);
    }
    return out;
}

// These are the totals of the last CalculateLayoutInput on this axis, so an enclosing group gets
// current numbers only if this group was calculated before it.
LayoutSizes LayoutGroup::GetLayoutSizes(int axis) {
    return totals_[axis];
}

// The alignments are numbered in rows of three, so the remainder is the column and the quotient
// the row. LowerCentre is 7: 7 % 3 = 1 gives 0.5 across, 7 / 3 = 2 gives 1 down, the bottom.
float LayoutGroup::AlignmentOnAxis(int axis) const {
    int a = static_cast<int>(childAlignment_);
    return static_cast<float>(axis == 0 ? a % 3 : a / 3) * 0.5f;
}

// The alignment factor decides how much of the spare room goes before the block. With a width of
// 200, padding of 10 on each side and a block of 100, the surplus is 80, so a centred block starts
// at 10 + 40 = 50. When the block is too large the surplus is negative, and a centred block sticks
// out equally on both sides of the padded area.
float LayoutGroup::StartOffset(int axis, float requiredSpaceWithoutPadding) const {
    float padding = axis == 0 ? padding_.left + padding_.right : padding_.top + padding_.bottom;
    float required = requiredSpaceWithoutPadding + padding;
    Rect own = OwnRect() ? OwnRect()->LocalRect() : Rect{};
    float available = axis == 0 ? own.width : own.height;
    float surplus = available - required;
    return (axis == 0 ? padding_.left : padding_.top) + surplus * AlignmentOnAxis(axis);
}

void LayoutGroup::SetChildAlongAxis(RectTransform& child, int axis, float pos, float size) {
    // The edge call needs a size in any case, so a child that is only placed is given its own size
    // delta back.
    if (size < 0)
        size = axis == 0 ? child.SizeDelta().x : child.SizeDelta().y;
    child.SetInsetAndSizeFromParentEdge(
        axis == 0 ? RectTransform::Edge::Left : RectTransform::Edge::Top, pos, size);
}

// ---- HorizontalOrVerticalLayoutGroup -------------------------------------------------------

void HorizontalOrVerticalLayoutGroup::Fields(FieldVisitor& f) {
    LayoutGroup::Fields(f);
    f("spacing", spacing_);
    f("childControlWidth", childControl_[0]);
    f("childControlHeight", childControl_[1]);
    f("childForceExpandWidth", childForceExpand_[0]);
    f("childForceExpandHeight", childForceExpand_[1]);
    f("reverseArrangement", reverseArrangement_);
}

void HorizontalOrVerticalLayoutGroup::SetSpacing(float spacing) {
    if (spacing_ == spacing)
        return;
    spacing_ = spacing;
    SetDirty();
}

void HorizontalOrVerticalLayoutGroup::SetChildControl(bool width, bool height) {
    childControl_[0] = width;
    childControl_[1] = height;
    SetDirty();
}

void HorizontalOrVerticalLayoutGroup::SetChildForceExpand(bool width, bool height) {
    childForceExpand_[0] = width;
    childForceExpand_[1] = height;
    SetDirty();
}

void HorizontalOrVerticalLayoutGroup::SetReverseArrangement(bool reverse) {
    reverseArrangement_ = reverse;
    SetDirty();
}

// A child whose size is not controlled counts its size delta as both minimum and preferred, so its
// slot does not shrink when room is short. Force expand applies to such children too: the slot
// grows, while the child keeps its size and is aligned inside it. It only raises flexibility to at
// least 1, so a child reporting 3 stays at 3.
void HorizontalOrVerticalLayoutGroup::ChildSizes(const RectTransform& child, int axis, float& min,
                                                 float& preferred, float& flexible) const {
    if (!childControl_[axis]) {
        min = axis == 0 ? child.SizeDelta().x : child.SizeDelta().y;
        preferred = min;
        flexible = 0;
    } else {
        LayoutSizes s = LayoutRebuilder::SizesOf(child, axis);
        min = s.min;
        preferred = s.preferred;
        flexible = s.flexible;
    }
    if (childForceExpand_[axis])
        flexible = std::max(flexible, 1.0f);
}

// Along the group's direction the children's sizes add up; across it the largest child decides.
// The results are the group's own reported sizes and also the input of SetLayout.
void HorizontalOrVerticalLayoutGroup::CalculateLayoutInput(int axis) {
    float padding = axis == 0 ? padding_.left + padding_.right : padding_.top + padding_.bottom;
    // True when `axis` runs across the group's direction: axis 0 of a vertical group or axis 1 of
    // a horizontal one.
    bool alongOtherAxis = vertical_ != (axis == 1);
    float totalMin = padding, totalPreferred = padding, totalFlexible = 0;
    auto children = LayoutChildren();
    for (RectTransform* child : children) {
        float min, preferred, flexible;
        ChildSizes(*child, axis, min, preferred, flexible);
        if (alongOtherAxis) {
            totalMin = std::max(min + padding, totalMin);
            totalPreferred = std::max(preferred + padding, totalPreferred);
            totalFlexible = std::max(flexible, totalFlexible);
        } else {
            totalMin += min + spacing_;
            totalPreferred += preferred + spacing_;
            totalFlexible += flexible;
        }
    }
    // The loop added spacing after every child, so the last one is taken back. Minimums of 50 and
    // 30 with spacing 10 and padding 10 in total give 10 + 60 + 40 - 10 = 100. An empty group
    // added none and must stay at its padding.
    if (!alongOtherAxis && !children.empty()) {
        totalMin -= spacing_;
        totalPreferred -= spacing_;
    }
    // The preferred total is kept at or above the minimum, which the interpolation in SetLayout
    // depends on.
    totals_[axis] = {totalMin, std::max(totalMin, totalPreferred), totalFlexible};
}

void HorizontalOrVerticalLayoutGroup::SetLayout(int axis) {
    RectTransform* own = OwnRect();
    if (!own)
        return;
    Rect local = own->LocalRect();
    float size = axis == 0 ? local.width : local.height;
    bool alongOtherAxis = vertical_ != (axis == 1);
    float alignment = AlignmentOnAxis(axis);
    auto children = LayoutChildren();
    // Only the placing needs the reversed order; sums and maximums come out the same either way.
    if (reverseArrangement_)
        std::reverse(children.begin(), children.end());

    // Across the group's direction each child is aligned by itself, so no child's size affects
    // where its siblings go.
    if (alongOtherAxis) {
        float inner =
            size - (axis == 0 ? padding_.left + padding_.right : padding_.top + padding_.bottom);
        for (RectTransform* child : children) {
            float min, preferred, flexible;
            ChildSizes(*child, axis, min, preferred, flexible);
            float required = std::clamp(inner, min, flexible > 0 ? size : preferred);
            float start = StartOffset(axis, required);
            if (childControl_[axis]) {
                SetChildAlongAxis(*child, axis, start, required);
            } else {
                // The child keeps its size and is aligned within its slot: a child of 20 in a slot
                // of 100, centred, moves 40 past the slot's start.
                float childOwn = axis == 0 ? child->SizeDelta().x : child->SizeDelta().y;
                SetChildAlongAxis(*child, axis, start + (required - childOwn) * alignment);
            }
        }
        return;
    }

    const LayoutSizes& totals = totals_[axis];
    float pos = axis == 0 ? padding_.left : padding_.top;
    float flexibleMultiplier = 0;
    float surplus = size - totals.preferred;
    if (surplus > 0) {
        // With nobody to take the surplus, the block as a whole is moved by the alignment. The
        // preferred total already contains the padding and StartOffset adds it again, so it is
        // taken off here. Otherwise the surplus is shared out by flexibility: 60 left over and a
        // flexible total of 3 make 20 per unit, so a child with flexibility 2 grows by 40. The
        // test for 0 also guards that division.
        if (totals.flexible == 0)
            pos =
                StartOffset(axis, totals.preferred - (axis == 0 ? padding_.left + padding_.right
                                                                : padding_.top + padding_.bottom));
        else
            flexibleMultiplier = surplus / totals.flexible;
    }
    // How far the children get from minimum to preferred size. With totals of 100 and 200 and a
    // size of 150 it is 0.5, so a child of 40 to 80 gets 60. Below the minimum total it stays 0,
    // and the children keep their minimums and run past the edge. Equal totals would divide by
    // zero; each child's two sizes are then equal as well, so 0 is correct.
    float minMaxLerp = 0;
    if (totals.min != totals.preferred)
        minMaxLerp = std::clamp((size - totals.min) / (totals.preferred - totals.min), 0.0f, 1.0f);
    for (RectTransform* child : children) {
        float min, preferred, flexible;
        ChildSizes(*child, axis, min, preferred, flexible);
        float childSize = min + (preferred - min) * minMaxLerp + flexible * flexibleMultiplier;
        if (childControl_[axis]) {
            SetChildAlongAxis(*child, axis, pos, childSize);
        } else {
            float childOwn = axis == 0 ? child->SizeDelta().x : child->SizeDelta().y;
            SetChildAlongAxis(*child, axis, pos + (childSize - childOwn) * alignment);
        }
        // Advances by the slot and not by the child's own size, so a child smaller than its slot
        // leaves the rest of it empty.
        pos += childSize + spacing_;
    }
}

// ---- LayoutElement ---------------------------------------------------------------------------

void LayoutElement::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("ignoreLayout", ignoreLayout);
    f("minWidth", minWidth);
    f("minHeight", minHeight);
    f("preferredWidth", preferredWidth);
    f("preferredHeight", preferredHeight);
    f("flexibleWidth", flexibleWidth);
    f("flexibleHeight", flexibleHeight);
}

// Negative values are passed on as they are; SizesOf skips them one by one, so an element can set
// just its preferred width and leave the rest to other sources.
LayoutSizes LayoutElement::GetLayoutSizes(int axis) {
    if (axis == 0)
        return {minWidth, preferredWidth, flexibleWidth};
    return {minHeight, preferredHeight, flexibleHeight};
}

void LayoutElement::SetDirty() {
    if (auto* rect = RectOf(GetObject()))
        rect->MarkLayoutDirty();
}

// ---- ContentSizeFitter -----------------------------------------------------------------------

void ContentSizeFitter::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("horizontalFit", fit_[0]);
    f("verticalFit", fit_[1]);
    for (int axis = 0; axis < 2; ++axis) {
        int mode = static_cast<int>(fit_[axis]);
        FailUnless(f, mode >= 0 && mode <= 2, axis == 0 ? "horizontalFit" : "verticalFit",
                   "a fit must be 0 (unconstrained), 1 (minimum size) or 2 (preferred size)");
    }
}

void ContentSizeFitter::SetFit(FitMode horizontal, FitMode vertical) {
    fit_[0] = horizontal;
    fit_[1] = vertical;
    if (auto* rect = RectOf(GetObject()))
        rect->MarkLayoutDirty();
}

void ContentSizeFitter::OnEnable() {
    if (auto* rect = RectOf(GetObject()))
        rect->MarkLayoutDirty();
}

// Only asks for a new layout; the size from before the fitter was enabled is not restored.
void ContentSizeFitter::OnDisable() {
    OnEnable();
}

void ContentSizeFitter::SetLayout(int axis) {
    auto* rect = RectOf(GetObject());
    if (!rect || fit_[axis] == FitMode::Unconstrained)
        return;
    // SizesOf includes the totals of a group on the same object, which the rebuilder has
    // calculated for this axis by now. It runs this fitter before that group's SetLayout, so the
    // children are arranged in the fitted size.
    LayoutSizes sizes = LayoutRebuilder::SizesOf(*rect, axis);
    rect->SetSizeWithCurrentAnchors(axis,
                                    fit_[axis] == FitMode::MinSize ? sizes.min : sizes.preferred);
}

// ---- AspectRatioFitter -----------------------------------------------------------------------

void AspectRatioFitter::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("aspectMode", mode_);
    f("aspectRatio", ratio_);
    int mode = static_cast<int>(mode_);
    FailUnless(f, mode >= 0 && mode <= 4, "aspectMode", "aspectMode must be 0 to 4");
    FailUnless(f, ratio_ > 0, "aspectRatio", "aspectRatio (width / height) must be positive");
}

void AspectRatioFitter::SetAspectMode(AspectMode mode) {
    if (mode_ == mode)
        return;
    mode_ = mode;
    OnEnable();
}

void AspectRatioFitter::SetAspectRatio(float ratio) {
    // Apply divides by the ratio in some modes, so zero is refused here; Fields makes the same
    // demand of loaded data.
    if (ratio <= 0 || ratio == ratio_)
        return;
    ratio_ = ratio;
    OnEnable();
}

void AspectRatioFitter::OnEnable() {
    if (auto* rect = RectOf(GetObject()))
        rect->MarkLayoutDirty();
}

void AspectRatioFitter::SetLayout(int axis) {
    // One call to Apply settles the rectangle for both axes, so the second axis has nothing left
    // to do.
    if (axis == 0)
        Apply();
}

void AspectRatioFitter::Apply() {
    auto* rect = RectOf(GetObject());
    if (!rect)
        return;
    Rect parent = rect->ParentFrame().local;
    // Turns a wanted size into a size delta by taking off what the anchors already span. In a
    // parent 200 wide with anchors 0.5 apart, a width of 150 needs a delta of 150 - 100 = 50.
    auto deltaFor = [&](float size, int axis) {
        float span = axis == 0 ? rect->AnchorMax().x - rect->AnchorMin().x
                               : rect->AnchorMax().y - rect->AnchorMin().y;
        return size - (axis == 0 ? parent.width : parent.height) * span;
    };
    switch (mode_) {
    case AspectMode::None:
        break;
    case AspectMode::WidthControlsHeight:
        rect->SetSizeWithCurrentAnchors(1, rect->LocalRect().width / ratio_);
        break;
    case AspectMode::HeightControlsWidth:
        rect->SetSizeWithCurrentAnchors(0, rect->LocalRect().height * ratio_);
        break;
    case AspectMode::FitInParent:
    case AspectMode::EnvelopeParent: {
        // Anchors on the parent's corners with no delta give exactly the parent's size, so only
        // one axis needs correcting below.
        rect->SetAnchors({0, 0}, {1, 1});
        rect->SetAnchoredPosition({0, 0});
        Vec2 delta{0, 0};
        // With ratio 2 in a parent of 300 by 100, 100 * 2 < 300 makes the parent the wider shape.
        // Fitting then corrects the width by 200 - 300 = -100, giving 200 by 100. Enveloping
        // corrects the height by 150 - 100 = 50, giving 300 by 150.
        bool parentIsWider = parent.height * ratio_ < parent.width;
        if (parentIsWider != (mode_ == AspectMode::FitInParent))
            delta.y = deltaFor(parent.width / ratio_, 1);
        else
            delta.x = deltaFor(parent.height * ratio_, 0);
        rect->SetSizeDelta(delta);
        break;
    }
    }
}

} // namespace corvane
