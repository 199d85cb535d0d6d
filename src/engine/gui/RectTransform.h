#pragma once
// The rectangle of a GUI element, placed relative to its parent's rectangle. Two anchors (min,
// max) are fractions of the parent's rectangle; when they meet the element has a fixed size
// (sizeDelta), when they differ it stretches with the parent and sizeDelta is added to the
// stretch. The pivot is the point of the element (fractions of its own size) that sits at
// anchoredPosition from the anchors' reference point. Offsets (offsetMin, offsetMax) are the
// distances of the lower-left and upper-right corners from their anchors: another view of
// anchoredPosition and sizeDelta. The object's local position is added to the pivot after
// anchoring, and its local scale scales the element and everything below it about the pivot.
//
// Coordinates have y growing upwards; a canvas's world space is canvas units with the origin at
// the bottom-left corner of the canvas. An object without a RectTransform takes its parent's
// rectangle. Sibling order is drawing order.
//
// Changing anything that moves or resizes the element marks the layout around it for a rebuild
// (see LayoutRebuilder); reading a rectangle always reflects the values as they stand.

#include "engine/core/Colour.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace corvane {

class AlphaGroup;
class Canvas;
class Graphic;
class LayoutController;
class LayoutSource;

/// The toolkit components on one object, found once and remembered until the object's list of
/// components changes (the GUI traversals ask for them every frame). Users still check that a
/// component is enabled and not destroyed.
struct GuiParts {
    Graphic* graphic = nullptr;
    AlphaGroup* group = nullptr;
    Canvas* canvas = nullptr;
    Component* mask = nullptr;
    Component* element = nullptr; ///< a LayoutElement
    static constexpr int MAX = 6;
    struct Source {
        Component* component;
        LayoutSource* source;
    };
    struct Controller {
        Component* component;
        LayoutController* controller;
    };
    Source sources[MAX]{};
    int sourceCount = 0;
    Controller controllers[MAX]{};
    int controllerCount = 0;
};

/// An axis-aligned rectangle: x, y is the lower-left corner.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    float XMin() const { return x; }
    float YMin() const { return y; }
    float XMax() const { return x + width; }
    float YMax() const { return y + height; }
    Vec2 Min() const { return {x, y}; }
    Vec2 Max() const { return {x + width, y + height}; }
    Vec2 Size() const { return {width, height}; }
    Vec2 Centre() const { return {x + width * 0.5f, y + height * 0.5f}; }
    /// Inclusive of the lower-left edges, exclusive of the upper-right ones.
    bool Contains(Vec2 p) const {
        return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height;
    }
    Rect Intersect(const Rect& o) const;
    friend bool operator==(const Rect&, const Rect&) = default;
};

/// Where a rectangle lies in world space: the world position of its pivot, its accumulated
/// scale, and its rectangle relative to the pivot in its own units.
struct RectFrame {
    Vec2 origin;
    Vec2 scale{1, 1};
    Rect local;
    Rect World() const {
        return {origin.x + local.x * scale.x, origin.y + local.y * scale.y, local.width * scale.x,
                local.height * scale.y};
    }
    /// A point given in this rectangle's own units (relative to its pivot) in world space.
    Vec2 ToWorld(Vec2 p) const { return {origin.x + p.x * scale.x, origin.y + p.y * scale.y}; }
};

class RectTransform : public Component {
public:
    enum class Edge { Left, Right, Top, Bottom };

    void Fields(FieldVisitor& f) override;

    Vec2 AnchorMin() const { return anchorMin_; }
    Vec2 AnchorMax() const { return anchorMax_; }
    Vec2 Pivot() const { return pivot_; }
    Vec2 AnchoredPosition() const { return anchoredPosition_; }
    Vec2 SizeDelta() const { return sizeDelta_; }
    void SetAnchorMin(Vec2 v);
    void SetAnchorMax(Vec2 v);
    /// Sets both anchors to one point.
    void SetAnchors(Vec2 min, Vec2 max);
    void SetPivot(Vec2 v);
    void SetAnchoredPosition(Vec2 v);
    void SetSizeDelta(Vec2 v);

    /// Lower-left corner relative to the lower-left anchor.
    Vec2 OffsetMin() const;
    /// Upper-right corner relative to the upper-right anchor.
    Vec2 OffsetMax() const;
    void SetOffsetMin(Vec2 v);
    void SetOffsetMax(Vec2 v);

    /// The rectangle in its own units, relative to the pivot.
    Rect LocalRect() const;
    /// The rectangle in world (canvas) units.
    Rect WorldRect() const { return ComputeFrame().World(); }
    /// Where this rectangle lies, computed through the parent chain.
    RectFrame ComputeFrame() const;
    /// This rectangle's frame given its parent's frame (the GUI traversals use this top-down).
    RectFrame FrameIn(const RectFrame& parent) const;

    /// Sets the size on one axis (0 x, 1 y) to `size`, keeping the anchors.
    void SetSizeWithCurrentAnchors(int axis, float size);
    /// Anchors to one parent edge at `inset` from it with `size` along that axis.
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);

    /// The frame of the parent rectangle this one is placed in (the canvas for a root).
    RectFrame ParentFrame() const;
    /// The nearest RectTransform above this one, skipping objects without one.
    RectTransform* ParentRect() const;
    /// The canvas this rectangle is drawn on, or nullptr.
    Canvas* GetCanvas() const;

    /// Marks the layout that places this rectangle (and what it contains) for a rebuild.
    void MarkLayoutDirty();

    /// The toolkit components on this rectangle's object.
    const GuiParts& Parts() const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void Changed();

    Vec2 anchorMin_{0.5f, 0.5f};
    Vec2 anchorMax_{0.5f, 0.5f};
    Vec2 pivot_{0.5f, 0.5f};
    Vec2 anchoredPosition_{0, 0};
    Vec2 sizeDelta_{100, 100};

    friend class Canvas;
    // Which list of dirty layout roots holds this rectangle (a canvas's ticket for its current
    // list), so queuing a root costs no search of the list.
    std::uint64_t dirtyTicket_ = 0;

    // Where the parent frame comes from, found by a walk up the tree and kept for one scene
    // revision (frames are asked for many times a frame, and the tree seldom changes).
    struct Place {
        std::uint64_t revision = ~std::uint64_t(0);
        bool ownRoot = false;   ///< its own canvas is a root canvas, whose frame it takes
        bool hasParent = false; ///< placed in `parent`, the nearest rectangle above
        bool hasRoot = false;   ///< else in `root`, the root canvas above
        Ref<RectTransform> parent;
        Ref<Canvas> root;
    };
    const Place& PlaceInTree() const;
    mutable Place place_;
    // ComputeFrame, also naming the root canvas the frames start from (nullptr: none).
    RectFrame FrameFrom(const Canvas** root) const;

    // The rectangle about its pivot depends on the anchors, sizes and pivots up the chain (each
    // change moves the scene revision) and on the root canvas's size, never on transforms, so
    // it is kept for a revision and that size.
    struct LocalMemo {
        std::uint64_t revision = ~std::uint64_t(0);
        bool hasRoot = false;
        Ref<Canvas> root;
        Vec2 rootSize;
        Rect local;
    };
    mutable LocalMemo localMemo_;

    mutable GuiParts parts_;
    mutable size_t partsCount_ = size_t(-1);
    mutable const void* partsData_ = nullptr;
};

/// The RectTransform on `object`, or nullptr.
RectTransform* RectOf(const Object* object);

/// What the drawing and hit-testing traversals need of one object: its enabled rectangle, graphic
/// and alpha group (each nullptr when absent, disabled or destroyed) and whether a mask clips it.
struct LiveGuiParts {
    RectTransform* rect = nullptr;
    Graphic* graphic = nullptr;
    AlphaGroup* group = nullptr;
    bool clips = false;
};
LiveGuiParts FindLiveGuiParts(const Object* object);

} // namespace corvane
