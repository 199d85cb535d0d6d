/*
 * Turns anchors, pivot, position and size into frames in canvas space, and remembers the tree
 * walks this takes. Setters store their value and call Changed, which moves the scene revision and
 * marks the layout; the remembered place and local rectangle are tied to that revision and so go
 * out of date with it. Reading runs the other way: FrameFrom climbs with PlaceInTree to where the
 * frames start, then comes down again, one FrameIn per rectangle. Parts is tied to the object's
 * component list instead, and gives the walks their canvases and the traversals their graphics,
 * groups and masks.
 */
#include "engine/gui/RectTransform.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/SceneRevision.h"
#include "engine/gui/AlphaGroup.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/Graphic.h"
#include "engine/gui/LayoutGroup.h"
#include "engine/gui/LayoutRebuilder.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvane {

CORVANE_COMPONENT(RectTransform);

// Rectangles that do not meet give a size of 0, not a negative one: spans 0 to 10 and 20 to 30
// make x0 = 20 and x1 = 10, so the width is max(0, -10) = 0, and Contains is false for every point
// of the result.
Rect Rect::Intersect(const Rect& o) const {
    float x0 = std::max(x, o.x), y0 = std::max(y, o.y);
    float x1 = std::min(XMax(), o.XMax()), y1 = std::min(YMax(), o.YMax());
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

RectTransform* RectOf(const Object* object) {
    if (!object)
        return nullptr;
    // The GUI's walks ask this of every object up the tree, many times a frame, and a GUI
    // object's rectangle is nearly always its first component.
    const auto& components = object->Components();
    if (!components.empty()) {
        Component* first = components.front().get();
        // Comparing type addresses matches only an exact RectTransform and needs no cast up the
        // class tree. A miss, or a first component that is destroyed, costs no more than the
        // general search below.
        if (&typeid(*first) == &typeid(RectTransform) && !first->IsDestroyed())
            return static_cast<RectTransform*>(first);
    }
    return object->GetComponent<RectTransform>();
}

LiveGuiParts FindLiveGuiParts(const Object* o) {
    LiveGuiParts live;
    auto running = [](const Component* c) { return c && c->Enabled() && !c->IsDestroyed(); };
    if (RectTransform* rect = RectOf(o)) {
        // The rectangle remembers its object's toolkit components, so no search is needed.
        const GuiParts& parts = rect->Parts();
        live.graphic = running(parts.graphic) ? parts.graphic : nullptr;
        live.group = running(parts.group) ? parts.group : nullptr;
        live.clips = running(parts.mask);
        // A disabled rectangle still leads to the other parts; it is only left out of the result
        // itself.
        live.rect = rect->Enabled() ? rect : nullptr;
        return live;
    }
    // Without a rectangle there are no remembered parts, so the whole component list is searched.
    // The first running graphic and the first running group win.
    for (auto& c : o->Components()) {
        Component* comp = c.get();
        if (!running(comp))
            continue;
        // The assignment is part of the test: a component of another type leaves the field null
        // and goes on to the next test.
        if (!live.graphic && (live.graphic = dynamic_cast<Graphic*>(comp)))
            continue;
        if (!live.group && (live.group = dynamic_cast<AlphaGroup*>(comp)))
            continue;
        if (dynamic_cast<RectMask*>(comp))
            live.clips = true;
    }
    return live;
}

void RectTransform::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("anchorMin", anchorMin_);
    f("anchorMax", anchorMax_);
    f("pivot", pivot_);
    f("anchoredPosition", anchoredPosition_);
    f("sizeDelta", sizeDelta_);
    if (f.Loading()) {
        // Offsets are another way of writing the same rectangle; they are read after the
        // position and size they replace, and dumped as those.
        constexpr float unset = std::numeric_limits<float>::quiet_NaN();
        // NaN stands for an offset that was not loaded, since 0 is a valid one; x alone decides
        // whether the pair counts as given. The offset setters use the pivot and size, so those
        // have to be loaded first. Each setter keeps the opposite corner where it is, so applying
        // the minimum and then the maximum satisfies both.
        Vec2 offsetMin{unset, unset}, offsetMax{unset, unset};
        f("offsetMin", offsetMin);
        f("offsetMax", offsetMax);
        if (!std::isnan(offsetMin.x))
            SetOffsetMin(offsetMin);
        if (!std::isnan(offsetMax.x))
            SetOffsetMax(offsetMax);
    }
}

// Moving the revision is also how rectangles further down learn of the change: their remembered
// local rectangles may depend on this one, and nothing tells them directly.
void RectTransform::Changed() {
    BumpSceneRevision();
    MarkLayoutDirty();
}

// As in the other setters with this test, writing an equal value stops here, so code that sets the
// same value again and again neither outdates the remembered frames nor asks for a layout.
void RectTransform::SetAnchorMin(Vec2 v) {
    if (anchorMin_ == v)
        return;
    anchorMin_ = v;
    Changed();
}

void RectTransform::SetAnchorMax(Vec2 v) {
    if (anchorMax_ == v)
        return;
    anchorMax_ = v;
    Changed();
}

// Both anchors are stored before the single call of Changed, so nothing it sets off sees one new
// anchor beside an old one.
void RectTransform::SetAnchors(Vec2 min, Vec2 max) {
    if (anchorMin_ == min && anchorMax_ == max)
        return;
    anchorMin_ = min;
    anchorMax_ = max;
    Changed();
}

void RectTransform::SetPivot(Vec2 v) {
    if (pivot_ == v)
        return;
    pivot_ = v;
    Changed();
}

void RectTransform::SetAnchoredPosition(Vec2 v) {
    if (anchoredPosition_ == v)
        return;
    anchoredPosition_ = v;
    Changed();
}

void RectTransform::SetSizeDelta(Vec2 v) {
    if (sizeDelta_ == v)
        return;
    sizeDelta_ = v;
    Changed();
}

// With position 10, size 100 and pivot 0.5 on an axis, the minimum is 10 - 50 = -40 and the
// maximum 10 + 50 = 60.
Vec2 RectTransform::OffsetMin() const {
    return {anchoredPosition_.x - sizeDelta_.x * pivot_.x,
            anchoredPosition_.y - sizeDelta_.y * pivot_.y};
}

Vec2 RectTransform::OffsetMax() const {
    return {anchoredPosition_.x + sizeDelta_.x * (1 - pivot_.x),
            anchoredPosition_.y + sizeDelta_.y * (1 - pivot_.y)};
}

// Moves the lower-left corner and holds the upper-right one. From position 10, size 100, pivot
// 0.5, a new minimum of -20 instead of -40 gives offset 20, size 80 and position 10 + 20 * 0.5 =
// 20; the maximum is still 20 + 40 = 60.
void RectTransform::SetOffsetMin(Vec2 v) {
    Vec2 offset = v - OffsetMin();
    sizeDelta_ = sizeDelta_ - offset;
    anchoredPosition_ =
        anchoredPosition_ + Vec2{offset.x * (1 - pivot_.x), offset.y * (1 - pivot_.y)};
    Changed();
}

// The mirror of SetOffsetMin: the size grows by the offset and the position takes the pivot's
// share of it, which leaves the lower-left corner in place.
void RectTransform::SetOffsetMax(Vec2 v) {
    Vec2 offset = v - OffsetMax();
    sizeDelta_ = sizeDelta_ + offset;
    anchoredPosition_ = anchoredPosition_ + Vec2{offset.x * pivot_.x, offset.y * pivot_.y};
    Changed();
}

// Walks the tree on each call, and unlike PlaceInTree does not stop at a root canvas whose object
// has no rectangle.
RectTransform* RectTransform::ParentRect() const {
    for (Object* o = GetObject() ? GetObject()->Parent() : nullptr; o; o = o->Parent())
        if (auto* rect = RectOf(o))
            return rect;
    return nullptr;
}

Canvas* RectTransform::GetCanvas() const {
    // As GetComponentInParent<Canvas>, with the components an ancestor's rectangle remembers
    // standing in for a search of each object that has one.
    for (const Object* o = GetObject(); o; o = o->Parent()) {
        if (const RectTransform* rect = RectOf(o)) {
            Canvas* canvas = rect->Parts().canvas;
            if (!canvas)
                continue;
            // A destroyed canvas does not end the search here: the object may hold another, which
            // GetComponent below is asked for.
            if (!canvas->IsDestroyed())
                return canvas;
        }
        if (Canvas* canvas = o->GetComponent<Canvas>())
            return canvas;
    }
    return nullptr;
}

const RectTransform::Place& RectTransform::PlaceInTree() const {
    const std::uint64_t revision = SceneRevision();
    auto gone = [](const Component* c) { return !c || c->IsDestroyed(); };
    // Destruction marks what it destroys before and after the revision moves, so a remembered
    // rectangle or canvas that has gone since is looked for again.
    if (place_.revision == revision && !(place_.hasParent && gone(place_.parent.Get())) &&
        !(place_.hasRoot && gone(place_.root.Get())))
        return place_;
    // The revision is stamped before the search, so finding neither a parent nor a canvas is
    // remembered too.
    place_ = Place{};
    place_.revision = revision;
    const Object* object = GetObject();
    if (!object)
        return place_;
    // Being a root canvas does not end the walk: the parent above is still recorded, because
    // ParentFrame asks for it whatever ownRoot says.
    if (Canvas* canvas = Parts().canvas; canvas && !canvas->IsDestroyed() && canvas->IsRoot())
        place_.ownRoot = true;
    for (Object* o = object->Parent(); o; o = o->Parent()) {
        // The rectangle is tested before the canvas, so an object with both counts as the parent,
        // and at most one of hasParent and hasRoot is set.
        if (auto* rect = RectOf(o)) {
            place_.hasParent = true;
            place_.parent.Reset(rect);
            break;
        }
        if (auto* canvas = o->GetComponent<Canvas>(); canvas && canvas->IsRoot()) {
            place_.hasRoot = true;
            place_.root.Reset(canvas);
            break;
        }
    }
    return place_;
}

// With neither a parent nor a canvas the frame is the default one: origin 0, scale 1 and an empty
// rectangle, in which anchors add nothing and an element's size is just its sizeDelta.
RectFrame RectTransform::ParentFrame() const {
    const Place& place = PlaceInTree();
    if (place.hasParent)
        return place.parent.Get()->ComputeFrame();
    if (place.hasRoot)
        return place.root.Get()->RootFrame();
    return {};
}

RectFrame RectTransform::ComputeFrame() const {
    return FrameFrom(nullptr);
}

Rect RectTransform::LocalRect() const {
    LocalMemo& memo = localMemo_;
    if (memo.revision == SceneRevision()) {
        if (!memo.hasRoot)
            return memo.local;
        if (const Canvas* root = memo.root.Get();
            root && !root->IsDestroyed() && root->Size() == memo.rootSize)
            return memo.local;
    }
    // FrameFrom writes this only when it reaches a root canvas, so it has to start as nullptr.
    const Canvas* root = nullptr;
    const Rect local = FrameFrom(&root).local;
    memo.revision = SceneRevision();
    memo.hasRoot = root != nullptr;
    memo.root.Reset(const_cast<Canvas*>(root));
    memo.rootSize = root ? root->Size() : Vec2{};
    memo.local = local;
    return local;
}

RectFrame RectTransform::FrameFrom(const Canvas** root) const {
    // Up the tree once to where the frames start (a root canvas, or nothing), then down again
    // placing each rectangle in the one above it.
    constexpr int MOST = 32;
    const RectTransform* chain[MOST];
    int count = 0;
    RectFrame frame;
    for (const RectTransform* rect = this;;) {
        const Place& place = rect->PlaceInTree();
        if (place.ownRoot)
            if (Canvas* canvas = rect->Parts().canvas; canvas && !canvas->IsDestroyed()) {
                // The canvas supplies this rectangle's frame ready made, so the rectangle stays
                // off the chain and its own anchors are not applied.
                frame = canvas->RootFrame();
                if (root)
                    *root = canvas;
                break;
            }
        chain[count++] = rect;
        if (place.hasParent) {
            rect = place.parent.Get();
            // A full chain hands the rest of the climb to a recursive call: 40 nested rectangles
            // put 32 here and leave 8 to the call. The test follows the write and leaves the loop,
            // so the array is not overrun.
            if (count == MOST) {
                frame = rect->FrameFrom(root);
                break;
            }
            continue;
        }
        if (place.hasRoot) {
            frame = place.root.Get()->RootFrame();
            if (root)
                *root = place.root.Get();
        }
        break;
    }
    // The chain was filled from this rectangle upwards, so emptying it from the end places each
    // parent before its child.
    while (count > 0)
        frame = chain[--count]->FrameIn(frame);
    return frame;
}

// Needs an object to sit on; PlaceInTree checks for one before asking. The list's length and
// storage address serve as the key, so an unchanged list costs two comparisons.
const GuiParts& RectTransform::Parts() const {
    const auto& components = GetObject()->Components();
    if (components.size() == partsCount_ && components.data() == partsData_)
        return parts_;
    partsCount_ = components.size();
    partsData_ = components.data();
    parts_ = GuiParts{};
    for (auto& owned : components) {
        Component* c = owned.get();
        if (!parts_.graphic)
            if (auto* g = ComponentCast<Graphic>(c))
                parts_.graphic = g;
        if (!parts_.group)
            if (auto* g = ComponentCast<AlphaGroup>(c))
                parts_.group = g;
        if (!parts_.canvas)
            if (auto* k = ComponentCast<Canvas>(c))
                parts_.canvas = k;
        if (!parts_.mask && ComponentCast<RectMask>(c))
            parts_.mask = c;
        if (!parts_.element && ComponentCast<LayoutElement>(c))
            parts_.element = c;
        // There is no early exit between these tests, so one component can be both a source and a
        // controller. Entries keep component order, and those past GuiParts::MAX are left out.
        if (auto* s = ComponentCast<LayoutSource>(c); s && parts_.sourceCount < GuiParts::MAX)
            parts_.sources[parts_.sourceCount++] = {c, s};
        if (auto* l = ComponentCast<LayoutController>(c);
            l && parts_.controllerCount < GuiParts::MAX)
            parts_.controllers[parts_.controllerCount++] = {c, l};
    }
    return parts_;
}

// Say the parent's x runs from -100 to 100, the anchors are 0.25 and 0.75, sizeDelta is -20, the
// pivot 0.5 and the position 10. Then lo = -50, hi = 50, the size is 100 - 20 = 80, the pivot lies
// at 0 + 10 = 10 in the parent, and the local rectangle starts at -40.
RectFrame RectTransform::FrameIn(const RectFrame& parent) const {
    const Rect& p = parent.local;
    Vec2 lo{p.x + p.width * anchorMin_.x, p.y + p.height * anchorMin_.y};
    Vec2 hi{p.x + p.width * anchorMax_.x, p.y + p.height * anchorMax_.y};
    Vec2 size{hi.x - lo.x + sizeDelta_.x, hi.y - lo.y + sizeDelta_.y};
    Vec2 pivotInParent{lo.x + (hi.x - lo.x) * pivot_.x + anchoredPosition_.x,
                       lo.y + (hi.y - lo.y) * pivot_.y + anchoredPosition_.y};
    Vec3 scale{1, 1, 1};
    if (const Object* o = GetObject()) {
        // Added before ToWorld, so the local position is scaled by the parent's scale but not by
        // the object's own.
        pivotInParent = pivotInParent + Vec2{o->localPosition.x, o->localPosition.y};
        scale = o->localScale;
    }
    RectFrame frame;
    frame.origin = parent.ToWorld(pivotInParent);
    frame.scale = {parent.scale.x * scale.x, parent.scale.y * scale.y};
    // The size stays unscaled; RectFrame::World applies the accumulated scale, which therefore
    // acts about the pivot.
    frame.local = {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
    return frame;
}

// Solves FrameIn's size formula for sizeDelta: for a size of 80 in a parent 200 wide with anchors
// 0.25 and 0.75, it is 80 - 100 = -20. With differing anchors the size holds only until the parent
// is resized.
void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
    Rect parent = ParentFrame().local;
    float parentSize = axis == 0 ? parent.width : parent.height;
    Vec2 delta = sizeDelta_;
    if (axis == 0)
        delta.x = size - parentSize * (anchorMax_.x - anchorMin_.x);
    else
        delta.y = size - parentSize * (anchorMax_.y - anchorMin_.y);
    SetSizeDelta(delta);
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
    int axis = (edge == Edge::Top || edge == Edge::Bottom) ? 1 : 0;
    bool end = edge == Edge::Top || edge == Edge::Right;
    float anchor = end ? 1.0f : 0.0f;
    Vec2 amin = anchorMin_, amax = anchorMax_, delta = sizeDelta_, pos = anchoredPosition_;
    float pivot = axis == 0 ? pivot_.x : pivot_.y;
    // The position is that of the pivot, measured from the edge. Inset 10, size 50 and pivot 0.5
    // give 10 + 25 = 35 from the left edge, or -10 - 25 = -35 from the right one. The other axis
    // is left alone.
    float place = end ? -inset - size * (1 - pivot) : inset + size * pivot;
    if (axis == 0) {
        amin.x = amax.x = anchor;
        delta.x = size;
        pos.x = place;
    } else {
        amin.y = amax.y = anchor;
        delta.y = size;
        pos.y = place;
    }
    if (amin == anchorMin_ && amax == anchorMax_ && delta == sizeDelta_ && pos == anchoredPosition_)
        return;
    anchorMin_ = amin;
    anchorMax_ = amax;
    sizeDelta_ = delta;
    anchoredPosition_ = pos;
    Changed();
}

void RectTransform::MarkLayoutDirty() {
    LayoutRebuilder::MarkForRebuild(this);
}

void RectTransform::OnEnable() {
    MarkLayoutDirty();
}

void RectTransform::OnDisable() {
    MarkLayoutDirty();
}

} // namespace corvane
