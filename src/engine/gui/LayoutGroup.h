#pragma once
// Automatic arrangement of a rectangle's children. A horizontal group puts its active children
// side by side from the left, a vertical group one under another from the top, with `spacing`
// between them and `padding` inside the edges; what room is left over is distributed by
// childAlignment. When asked (childControlWidth / childControlHeight) the group also sizes its
// children: each gets its minimum, then its preferred size as far as room allows, then a share
// of the rest by flexibility (childForceExpand counts every child as flexible). Otherwise the
// children keep their own sizes and are only placed. A child with a LayoutElement whose
// ignoreLayout is set is left alone.
//
// A group reports the size its children need (for a size fitter or an enclosing group), and
// re-arranges when its spacing, padding or alignment change, when a child is added, removed,
// shown, hidden, reordered or resized, and when its own rectangle changes.

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/gui/LayoutRebuilder.h"

#include <cstdint>

namespace corvane {

enum class ChildAlignment {
    UpperLeft = 0,
    UpperCentre,
    UpperRight,
    MiddleLeft,
    MiddleCentre,
    MiddleRight,
    LowerLeft,
    LowerCentre,
    LowerRight,
};

struct Padding {
    float left = 0, right = 0, top = 0, bottom = 0;
    void Fields(FieldVisitor& f);
    friend bool operator==(const Padding&, const Padding&) = default;
};

class LayoutGroup : public Component, public LayoutController, public LayoutSource {
public:
    void Fields(FieldVisitor& f) override;

    const Padding& GetPadding() const { return padding_; }
    void SetPadding(const Padding& padding);
    ChildAlignment GetChildAlignment() const { return childAlignment_; }
    void SetChildAlignment(ChildAlignment alignment);

    /// Asks for this group to be arranged again before the next hit test or drawing.
    void SetDirty();
    /// Arranges the layout this group belongs to now, for a caller that reads or shows the
    /// result before the canvas would rebuild it.
    void RebuildNow();

    LayoutSizes GetLayoutSizes(int axis) override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

    /// The children the group arranges, in sibling order.
    std::vector<RectTransform*> LayoutChildren() const;
    RectTransform* OwnRect() const;
    /// Where a block of `requiredSpaceWithoutPadding` starts on `axis`, measured from the left
    /// or top edge, given the alignment.
    float StartOffset(int axis, float requiredSpaceWithoutPadding) const;
    float AlignmentOnAxis(int axis) const;
    /// Places `child` at `pos` from the left (axis 0) or top (axis 1) edge, sized `size` when
    /// `size` is not negative.
    static void SetChildAlongAxis(RectTransform& child, int axis, float pos, float size = -1);

    Padding padding_;
    ChildAlignment childAlignment_ = ChildAlignment::UpperLeft;
    LayoutSizes totals_[2];

private:
    uint64_t childSignature_ = 0;
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    void Fields(FieldVisitor& f) override;

    float Spacing() const { return spacing_; }
    void SetSpacing(float spacing);
    bool ChildControlWidth() const { return childControl_[0]; }
    bool ChildControlHeight() const { return childControl_[1]; }
    void SetChildControl(bool width, bool height);
    bool ChildForceExpandWidth() const { return childForceExpand_[0]; }
    bool ChildForceExpandHeight() const { return childForceExpand_[1]; }
    void SetChildForceExpand(bool width, bool height);
    bool ReverseArrangement() const { return reverseArrangement_; }
    void SetReverseArrangement(bool reverse);

    void CalculateLayoutInput(int axis) override;
    void SetLayout(int axis) override;

protected:
    explicit HorizontalOrVerticalLayoutGroup(bool vertical) : vertical_(vertical) {}

private:
    void ChildSizes(const RectTransform& child, int axis, float& min, float& preferred,
                    float& flexible) const;

    bool vertical_;
    float spacing_ = 0;
    bool childControl_[2] = {false, false};
    bool childForceExpand_[2] = {true, true};
    bool reverseArrangement_ = false;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(false) {}
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(true) {}
};

/// Overrides the sizes an element reports to the layout; negative values leave them alone.
class LayoutElement : public Component, public LayoutSource {
public:
    void Fields(FieldVisitor& f) override;
    LayoutSizes GetLayoutSizes(int axis) override;
    int LayoutPriority() const override { return 1; }

    bool ignoreLayout = false;
    float minWidth = -1, minHeight = -1;
    float preferredWidth = -1, preferredHeight = -1;
    float flexibleWidth = -1, flexibleHeight = -1;

    /// Call after changing a value so the layout around the element is rebuilt.
    void SetDirty();
};

/// Sizes its own rectangle to what its content asks for: the minimum or preferred size of
/// the element (a layout group's children, a text), on each axis separately.
class ContentSizeFitter : public Component, public LayoutController {
public:
    enum class FitMode { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };
    void Fields(FieldVisitor& f) override;
    void SetLayout(int axis) override;
    bool IsSelfController() const override { return true; }

    FitMode HorizontalFit() const { return fit_[0]; }
    FitMode VerticalFit() const { return fit_[1]; }
    void SetFit(FitMode horizontal, FitMode vertical);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    FitMode fit_[2] = {FitMode::Unconstrained, FitMode::Unconstrained};
};

/// Keeps its rectangle at a width-to-height ratio: by adjusting the height to the width, the
/// width to the height, or by filling its parent as far as fits (FitInParent) or covering it
/// (EnvelopeParent), centred.
class AspectRatioFitter : public Component, public LayoutController {
public:
    enum class AspectMode {
        None = 0,
        WidthControlsHeight = 1,
        HeightControlsWidth = 2,
        FitInParent = 3,
        EnvelopeParent = 4,
    };
    void Fields(FieldVisitor& f) override;
    void SetLayout(int axis) override;
    bool IsSelfController() const override { return true; }

    AspectMode GetAspectMode() const { return mode_; }
    void SetAspectMode(AspectMode mode);
    float AspectRatio() const { return ratio_; }
    /// Width divided by height; not positive values are ignored.
    void SetAspectRatio(float ratio);

protected:
    void OnEnable() override;

private:
    void Apply();
    AspectMode mode_ = AspectMode::None;
    float ratio_ = 1;
};

} // namespace corvane
