/*
 * Scales a GUI tree to the screen, keeps its layout current and turns pointer input into events
 * for the components under the pointer. SubmitPointer stores the input until OnUpdate, which
 * flushes the layout first so that hit tests see current rectangles. ProcessPointer then asks
 * HitAt for the element hit and works out hover, press, drag, scroll, release and click in that
 * order. The screen size and the list of running canvases are shared by all canvases. Targets are
 * held as refs between frames because their objects may be destroyed meanwhile.
 */
#include "engine/gui/Canvas.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/SceneRevision.h"
#include "engine/gui/AlphaGroup.h"
#include "engine/gui/Graphic.h"
#include "engine/gui/LayoutRebuilder.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace corvane {

CORVANE_COMPONENT(Canvas);

Vec2 Canvas::screenSize_{1920, 1080};
unsigned Canvas::screenGeneration_ = 0;
std::vector<Canvas*> Canvas::running_;

namespace {

constexpr float DRAG_THRESHOLD = 5; // canvas units before a held press becomes a drag

/// Running listeners on `object` that take `kind`, as refs so a callback may destroy others.
std::vector<Ref<Component>> ListenersOn(const Object* object, unsigned kind) {
    std::vector<Ref<Component>> out;
    if (!object)
        return out;
    for (auto& c : object->Components())
        if (auto* l = dynamic_cast<PointerListener*>(c.get());
            l && c->IsRunning() && (l->ListensTo() & kind))
            out.emplace_back(c.get());
    return out;
}

// The listeners are gathered before the first call, so one added by a callback is not called in
// this round. Each is checked again just before its turn, since an earlier callback may have
// stopped or destroyed it.
template <class Call> void Deliver(const Object* object, unsigned kind, Call call) {
    for (auto& ref : ListenersOn(object, kind))
        if (Component* c = ref.Get(); c && c->IsRunning())
            call(*dynamic_cast<PointerListener*>(c));
}

/// The nearest object of `chain` (hit first) with a listener for `kind`.
Object* NearestTaking(const std::vector<Ref<Object>>& chain, unsigned kind) {
    for (auto& ref : chain)
        if (Object* o = ref.Get(); o && !ListenersOn(o, kind).empty())
            return o;
    return nullptr;
}

bool Contains(const std::vector<Ref<Object>>& chain, const Object* o) {
    for (auto& ref : chain)
        if (ref.Get() == o)
            return true;
    return false;
}

// Searches the tree depth first, the last child first and children before their parent, so a later
// sibling wins over an earlier one and a child over its parent. Visit filters and records objects,
// Test does the geometry and comes back to Visit for the children.
struct Raycaster {
    Vec2 point;
    std::vector<Canvas::SeenTransform>* seen;
    unsigned tests = 0; ///< geometry tests made so far

    Object* Visit(Object* o, const RectFrame& parent, bool catches) {
        if (!o->ActiveSelf() || o->IsDestroyed())
            return nullptr;
        // Where an object lies matters only when something at or below it was tested against
        // the point; the others may move without changing the answer.
        std::size_t mark = seen ? seen->size() : 0;
        // Comparing the count before and after tells whether anything at or below this object was
        // tested. If not, its entry is cut off again at `mark`.
        unsigned testsBefore = tests;
        if (seen)
            seen->push_back({o, o->localPosition, o->localScale});
        Object* hit = Test(o, parent, catches);
        if (seen && tests == testsBefore)
            seen->resize(mark);
        return hit;
    }

    Object* Test(Object* o, const RectFrame& parent, bool catches) {
        auto [rect, graphic, group, clips] = FindLiveGuiParts(o);
        // An object without a rectangle hands its parent's frame on to its children.
        RectFrame frame = rect ? rect->FrameIn(parent) : parent;
        if (group && !group->BlocksRaycasts())
            catches = false;
        // Nothing under a group that lets rays through is hit (a hidden menu, say), however
        // large its part of the tree.
        if (!catches)
            return nullptr;
        // A point outside a clipping object rules out everything below it. The test is counted
        // because moving the clip could change the answer.
        if (clips) {
            ++tests;
            if (!frame.World().Contains(point))
                return nullptr;
        }
        auto& children = o->Children();
        // The condition tests and then decrements, so the unsigned index reaches 0 without
        // wrapping inside the loop.
        for (size_t i = children.size(); i-- > 0;)
            if (Object* hit = Visit(children[i].get(), frame, catches))
                return hit;
        if (catches && graphic && graphic->RaycastTarget()) {
            ++tests;
            if (frame.World().Contains(point) && graphic->CatchesAt(point))
                return o;
        }
        return nullptr;
    }
};

} // namespace

void Canvas::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("scaleMode", scaleMode);
    f("referenceResolution", referenceResolution);
    f("matchWidthOrHeight", matchWidthOrHeight);
    f("scaleFactor", scaleFactor);
    f("sortingOrder", sortingOrder);
    // Both values are used as divisors, by ScaleFactor and by the size and coordinate conversions,
    // so zero has to be refused.
    if (f.Loading()) {
        if (referenceResolution.x <= 0 || referenceResolution.y <= 0)
            f.Fail(f.Pointer() + "/referenceResolution",
                   "the reference resolution must be positive");
        if (scaleFactor <= 0)
            f.Fail(f.Pointer() + "/scaleFactor", "the scale factor must be positive");
    }
}

void Canvas::SetScreenSize(Vec2 pixels) {
    // An unchanged size must not raise the generation, since each canvas lays out its whole tree
    // again when it sees a new one.
    if (pixels == screenSize_)
        return;
    screenSize_ = pixels;
    ++screenGeneration_;
}

float Canvas::ScaleFactor() const {
    if (scaleMode == ScaleMode::ConstantPixelSize)
        return scaleFactor;
    // The memo holds the inputs it was computed from, so changing a field needs no notice and the
    // logarithms run only when an input differs.
    ScaleMemo& memo = scaleMemo_;
    if (memo.screen == screenSize_ && memo.reference == referenceResolution &&
        memo.match == matchWidthOrHeight)
        return memo.value;
    // The two ratios are blended as logarithms so that doubling and halving weigh the same. A
    // reference of 1920x1080 on a 3840x1080 screen gives 1 and 0: match 0 scales by 2, match 1 by
    // 1, and match 0.5 by about 1.41.
    float logW = std::log2(screenSize_.x / referenceResolution.x);
    float logH = std::log2(screenSize_.y / referenceResolution.y);
    float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    memo = {screenSize_, referenceResolution, matchWidthOrHeight,
            std::exp2(logW + (logH - logW) * match)};
    return memo.value;
}

Vec2 Canvas::Size() const {
    float s = ScaleFactor();
    return {screenSize_.x / s, screenSize_.y / s};
}

bool Canvas::IsRoot() const {
    Object* o = GetObject();
    for (Object* p = o ? o->Parent() : nullptr; p; p = p->Parent())
        if (p->GetComponent<Canvas>())
            return false;
    return true;
}

RectFrame Canvas::RootFrame() const {
    Vec2 size = Size();
    Vec2 pivot{0.5f, 0.5f};
    if (auto* rect = RectOf(GetObject()))
        pivot = rect->Pivot();
    RectFrame frame;
    // The origin is the pivot measured from the lower left corner, and the local rectangle is seen
    // from the pivot. For 1920x1080 and a centred pivot that is (960, 540) and a corner at (-960,
    // -540).
    frame.origin = {size.x * pivot.x, size.y * pivot.y};
    frame.local = {-size.x * pivot.x, -size.y * pivot.y, size.x, size.y};
    return frame;
}

// Screen y runs down from the top and canvas y up from the bottom. On a screen 1080 high at scale
// 2, screen y 0 becomes canvas y 540.
Vec2 Canvas::ScreenToCanvas(Vec2 screen) const {
    float s = ScaleFactor();
    return {screen.x / s, (screenSize_.y - screen.y) / s};
}

// The inverse of ScreenToCanvas, so the scale is applied before the flip.
Vec2 Canvas::CanvasToScreen(Vec2 canvas) const {
    float s = ScaleFactor();
    return {canvas.x * s, screenSize_.y - canvas.y * s};
}

Object* Canvas::Raycast(Vec2 point) {
    FlushLayout();
    // Passing no list leaves the answer remembered by HitAt untouched.
    return Search(point, nullptr);
}

Object* Canvas::Search(Vec2 point, std::vector<SeenTransform>* seen) {
    Object* root = GetObject();
    if (!root || !root->ActiveInHierarchy())
        return nullptr;
    Raycaster caster{point, seen};
    // The canvas object's own rectangle is the root frame, whatever its RectTransform says.
    RectFrame frame = RootFrame();
    // Groups on the canvas object and above it are asked once here; those below are met on the way
    // down.
    bool catches = AlphaGroup::AllowsRaycasts(root);
    auto& children = root->Children();
    for (size_t i = children.size(); i-- > 0;)
        if (Object* hit = caster.Visit(children[i].get(), frame, catches))
            return hit;
    // The canvas object's own graphic comes last, so it is hit only when nothing below it is.
    if (auto* g = root->GetComponent<Graphic>();
        g && g->Enabled() && catches && g->RaycastTarget() && frame.World().Contains(point))
        return root;
    return nullptr;
}

static bool SameFrame(const RectFrame& a, const RectFrame& b) {
    return a.origin == b.origin && a.scale == b.scale && a.local == b.local;
}

// The last answer holds while the scene revision, the point, the root frame and each recorded
// transform are unchanged. The revision has to be compared before `seen_` is walked, because that
// list holds plain pointers.
bool Canvas::SameAsLastSearch(Vec2 point) const {
    if (!hasLastHit_ || hitRevision_ != SceneRevision() || !(hitPoint_ == point) ||
        !SameFrame(hitRootFrame_, RootFrame()))
        return false;
    // An unchanged count means no object seen has been freed since, so these are safe to read.
    for (const SeenTransform& t : seen_)
        if (!(t.object->localPosition == t.position) || !(t.object->localScale == t.scale))
            return false;
    return true;
}

Object* Canvas::HitAt(Vec2 point) {
    FlushLayout();
    if (SameAsLastSearch(point))
        return lastHit_.Get();
    seen_.clear();
    Object* hit = Search(point, &seen_);
    // A miss is remembered too: `hasLastHit_` is then true while `lastHit_` is empty.
    hasLastHit_ = true;
    hitRevision_ = SceneRevision();
    hitPoint_ = point;
    hitRootFrame_ = RootFrame();
    lastHit_.Reset(hit);
    return hit;
}

Object* Canvas::Hovered() const {
    return hovered_.empty() ? nullptr : hovered_.front().Get();
}

void Canvas::SubmitPointer(const PointerInput& input) {
    pending_ = input;
    hasPending_ = true;
}

void Canvas::OnEnable() {
    // A value the screen's counter does not normally hold, so the next flush lays out the whole
    // tree.
    seenGeneration_ = ~0u;
    running_.push_back(this);
}

std::vector<Canvas*> Canvas::RunningRoots() {
    std::vector<Canvas*> out;
    RunningRoots(out);
    return out;
}

void Canvas::RunningRoots(std::vector<Canvas*>& out) {
    out.clear();
    // An insertion sort: stable, and unlike std::stable_sort it needs no buffer of its own for
    // the handful of canvases there are.
    for (Canvas* c : running_) {
        if (!c->IsRoot())
            continue;
        out.push_back(c);
        // Orders 0, 2, 1 come out as 0, 1, 2: the last moves past the 2 and stops at the 0. Equal
        // orders are not swapped, so those canvases stay in the order they were enabled.
        for (std::size_t i = out.size() - 1; i > 0 && out[i - 1]->sortingOrder > c->sortingOrder;
             --i)
            std::swap(out[i - 1], out[i]);
    }
}

void Canvas::OnUpdate() {
    FlushLayout();
    if (hasPending_) {
        hasPending_ = false;
        ProcessPointer(pending_);
    }
}

void Canvas::OnDisable() {
    std::erase(running_, this);
    hasLastHit_ = false;
    seen_.clear();
    PointerEvent event;
    // The path is taken out of `hovered_` before the exits are sent, so a listener that asks finds
    // nothing hovered.
    std::vector<Ref<Object>> left = std::move(hovered_);
    hovered_.clear();
    for (auto& ref : left)
        if (Object* o = ref.Get())
            Deliver(o, POINTER_EXIT, [&](PointerListener& l) { l.OnPointerExit(event); });
    pressTarget_.Reset();
    clickTarget_.Reset();
    dragTarget_.Reset();
    pressing_ = dragging_ = false;
}

// Compares without building a new path. A null hit matches only an empty path, and an entry whose
// object was destroyed counts as different.
bool Canvas::HoveredPathIs(const Object* hit) const {
    size_t at = 0;
    for (const Object* o = hit; o; o = o->Parent()) {
        if (at == hovered_.size() || hovered_[at].Get() != o)
            return false;
        ++at;
        if (o == GetObject())
            break;
    }
    return at == hovered_.size();
}

void Canvas::ProcessPointer(const PointerInput& input) {
    FlushLayout();
    PointerEvent event;
    event.position = ScreenToCanvas(input.position);
    // Without a position from the frame before, the delta is zero, so a pointer that comes back
    // does not appear to jump.
    event.delta = hasLastPosition_ ? event.position - lastPosition_ : Vec2{};
    event.scroll = input.scroll;
    event.pressPosition = pressPosition_;
    Object* hit = input.present ? HitAt(event.position) : nullptr;
    event.hit = hit;

    // Enter and exit: the path from the hit element up to the canvas object. Most frames it is
    // the last frame's path, and then nothing enters or leaves; the path is copied only for a
    // frame that presses, scrolls or releases.
    std::vector<Ref<Object>> chain;
    if (HoveredPathIs(hit)) {
        if (input.pressed || input.released || input.scroll.x != 0 || input.scroll.y != 0)
            chain = hovered_;
    } else {
        if (hit)
            for (Object* o = hit; o; o = o->Parent()) {
                chain.emplace_back(o);
                if (o == GetObject())
                    break;
            }
        // The new path is stored before any event goes out, so listeners see the new state. Moving
        // from one control to its neighbour in a panel sends an exit to the first and an enter to
        // the second, and nothing to the panel, which is on both paths.
        std::vector<Ref<Object>> previous = std::move(hovered_);
        hovered_ = chain;
        for (auto& ref : previous)
            if (Object* o = ref.Get(); o && !Contains(chain, o))
                Deliver(o, POINTER_EXIT, [&](PointerListener& l) { l.OnPointerExit(event); });
        for (auto& ref : chain)
            if (Object* o = ref.Get(); o && !Contains(previous, o))
                Deliver(o, POINTER_ENTER, [&](PointerListener& l) { l.OnPointerEnter(event); });
    }

    if (input.pressed) {
        pressing_ = true;
        dragging_ = false;
        eligibleForClick_ = true;
        pressPosition_ = event.position;
        event.pressPosition = pressPosition_;
        // The three targets are looked up separately because they may be different objects: a
        // press on a control inside a draggable panel can click the control or drag the panel.
        Object* down = NearestTaking(chain, POINTER_DOWN);
        pressTarget_.Reset(down);
        clickTarget_.Reset(NearestTaking(chain, POINTER_CLICK));
        dragTarget_.Reset(NearestTaking(chain, POINTER_DRAG));
        if (down)
            Deliver(down, POINTER_DOWN, [&](PointerListener& l) { l.OnPointerDown(event); });
    } else if (pressing_ && input.present) {
        // Measured from the press and not from the last frame, so slow movement adds up. A move of
        // 3 across and 4 up is exactly 5 and starts the drag.
        Vec2 moved = event.position - pressPosition_;
        if (!dragging_ && std::hypot(moved.x, moved.y) >= DRAG_THRESHOLD) {
            dragging_ = true;
            // A drag cancels the click only if something takes it; otherwise a press that wandered
            // still clicks when released over the same object.
            if (dragTarget_)
                eligibleForClick_ = false;
        }
        if (dragging_ && (event.delta.x != 0 || event.delta.y != 0))
            if (Object* d = dragTarget_.Get())
                Deliver(d, POINTER_DRAG, [&](PointerListener& l) { l.OnDrag(event); });
    }

    if (input.scroll.x != 0 || input.scroll.y != 0)
        if (Object* s = NearestTaking(chain, POINTER_SCROLL))
            Deliver(s, POINTER_SCROLL, [&](PointerListener& l) { l.OnScroll(event); });

    if (input.released && pressing_) {
        // The click is decided before ReleasePointer, which resets the targets. It needs the same
        // object under the pointer at press and release; the up event goes out before the click.
        Object* underPointer = NearestTaking(chain, POINTER_CLICK);
        Object* clicked = clickTarget_.Get();
        bool click = eligibleForClick_ && clicked && clicked == underPointer;
        ReleasePointer(event);
        if (click)
            Deliver(clicked, POINTER_CLICK, [&](PointerListener& l) { l.OnPointerClick(event); });
    }

    lastPosition_ = event.position;
    hasLastPosition_ = input.present;
}

void Canvas::ReleasePointer(const PointerEvent& event) {
    Object* up = pressTarget_.Get();
    // The press state is cleared before the up event, so its listeners find the canvas at rest.
    pressing_ = dragging_ = false;
    pressTarget_.Reset();
    dragTarget_.Reset();
    clickTarget_.Reset();
    if (up)
        Deliver(up, POINTER_UP, [&](PointerListener& l) { l.OnPointerUp(event); });
}

void Canvas::AddDirtyLayoutRoot(RectTransform* root) {
    // A root that carries the current ticket is already queued, which saves searching the list.
    if (!root || root->dirtyTicket_ == dirtyTicket_)
        return;
    root->dirtyTicket_ = dirtyTicket_;
    dirty_.emplace_back(root);
}

// One counter serves all canvases, so a root stamped by one is not mistaken for queued in another.
std::uint64_t Canvas::NewTicket() {
    static std::uint64_t last = 0;
    return ++last;
}

void Canvas::ClearDirty() {
    dirty_.clear();
    // A new ticket makes the stamps of all queued roots stale at once, so they can be queued
    // again.
    dirtyTicket_ = NewTicket();
}

void Canvas::FlushLayout() {
    // A call made from within a rebuild returns here instead of starting another one.
    if (LayoutRebuilder::Rebuilding())
        return;
    if (seenGeneration_ != screenGeneration_) {
        seenGeneration_ = screenGeneration_;
        // The whole tree is about to be laid out, so the roots queued so far need no pass of their
        // own.
        ClearDirty();
        if (auto* rect = RectOf(GetObject())) {
            LayoutRebuilder::ForceRebuild(rect);
        } else if (Object* o = GetObject()) {
            for (auto& child : o->Children())
                if (auto* r = RectOf(child.get()))
                    LayoutRebuilder::ForceRebuild(r);
        }
    }
    // Rebuilding a root also lays out every root below it; shallow roots go first so that the
    // deeper ones can be skipped.
    for (int round = 0; round < 4 && !dirty_.empty(); ++round) {
        std::vector<std::pair<int, RectTransform*>> roots;
        for (auto& ref : dirty_)
            if (RectTransform* r = ref.Get()) {
                int depth = 0;
                for (Object* o = r->GetObject(); o; o = o->Parent())
                    ++depth;
                roots.emplace_back(depth, r);
            }
        // Emptied before the rebuilds, so that roots marked dirty during them are queued for the
        // next round. After four rounds, what is left waits for the next flush, which bounds the
        // work if layouts keep marking each other.
        ClearDirty();
        std::stable_sort(roots.begin(), roots.end(),
                         [](auto& a, auto& b) { return a.first < b.first; });
        std::unordered_set<const Object*> done;
        for (auto& [depth, rect] : roots) {
            bool covered = false;
            // The walk starts at the object itself and goes up. If a panel at depth 2 was rebuilt,
            // a dirty label at depth 4 inside it finds the panel in `done` and is skipped.
            for (Object* o = rect->GetObject(); o && !covered; o = o->Parent())
                covered = done.count(o) != 0;
            if (covered)
                continue;
            done.insert(rect->GetObject());
            LayoutRebuilder::ForceRebuild(rect);
        }
    }
}

} // namespace corvane
