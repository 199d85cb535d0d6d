#pragma once
// Automatic layout. Elements report the sizes they would like (LayoutSource: images their
// sprite's size, texts their laid-out size, layout groups what their children need, and a
// LayoutElement overrides any of these); controllers (LayoutController: layout groups, size
// fitters, aspect-ratio fitters) set rectangles from them. Layout is not recomputed every frame:
// changing a rectangle, a text, a spacing or the set of children marks the layout root around it
// dirty, and the canvas rebuilds dirty roots before it hit-tests or draws. A rebuild does the
// width pass and then the height pass, each first gathering sizes from the leaves up and then
// setting rectangles from the root down, so heights can depend on the widths just set (a text
// that wraps).

#include "engine/gui/RectTransform.h"

namespace corvane {

/// What an element asks of the layout on one axis: at least `min`, ideally `preferred`, and a
/// share `flexible` of any space left over. A negative value means "no opinion".
struct LayoutSizes {
    float min = -1;
    float preferred = -1;
    float flexible = -1;
};

/// Implemented by components that tell the layout how big they would like to be.
class LayoutSource {
public:
    virtual ~LayoutSource() = default;
    /// Sizes on `axis` (0 width, 1 height); called after CalculateLayoutInput of the same axis.
    virtual LayoutSizes GetLayoutSizes(int axis) = 0;
    /// Sources of a higher priority win where they have an opinion (LayoutElement: 1).
    virtual int LayoutPriority() const { return 0; }
};

/// Implemented by components that set rectangles: their own (self controllers, run first) or
/// their children's (layout groups).
class LayoutController {
public:
    virtual ~LayoutController() = default;
    /// Gathers what this controller needs to report its own sizes on `axis` (leaves first).
    virtual void CalculateLayoutInput(int /*axis*/) {}
    /// Sets the rectangles it controls on `axis` (root first).
    virtual void SetLayout(int axis) = 0;
    virtual bool IsSelfController() const { return false; }
};

class LayoutRebuilder {
public:
    /// Asks for the layout around `rect` to be rebuilt before the next hit test or drawing.
    /// Ignored while a rebuild is running (a rebuild's own changes need no second one).
    static void MarkForRebuild(RectTransform* rect);
    /// Rebuilds the layout below `root` now.
    static void ForceRebuild(RectTransform* root);
    /// The combined sizes every running source on `rect`'s object reports on `axis`, with
    /// preferred at least min and all values at least 0.
    static LayoutSizes SizesOf(const RectTransform& rect, int axis);
    static float MinSize(const RectTransform& rect, int axis) { return SizesOf(rect, axis).min; }
    static float PreferredSize(const RectTransform& rect, int axis) {
        return SizesOf(rect, axis).preferred;
    }
    /// The highest rectangle above `rect` whose placement depends on `rect` through a chain of
    /// layout groups (or `rect` itself).
    static RectTransform* LayoutRoot(RectTransform* rect);
    static bool Rebuilding() { return rebuilding_; }

private:
    static bool rebuilding_;
};

} // namespace corvane
