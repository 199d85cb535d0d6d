/*
 * Finds the outermost layout a changed rectangle belongs to, queues it on its canvas, and rebuilds
 * it when asked. A rebuild handles the horizontal axis completely before the vertical one,
 * calculating sizes from the children up and then applying them from the parents down. A shared
 * flag marks a rebuild in progress; marks and rebuilds requested meanwhile are dropped.
 */
#include "engine/gui/LayoutRebuilder.h"

#include "engine/gui/Canvas.h"

#include <algorithm>
#include <vector>

namespace corvane {

bool LayoutRebuilder::rebuilding_ = false;

namespace {

/// A group on `object` that arranges its children (a running LayoutController that is not a
/// self controller).
bool HasLayoutGroup(const RectTransform& rect) {
    const GuiParts& parts = rect.Parts();
    for (int i = 0; i < parts.controllerCount; ++i) {
        auto& [c, lc] = parts.controllers[i];
        if (!lc->IsSelfController() && c->Enabled() && !c->IsDestroyed())
            return true;
    }
    return false;
}

/// The rectangles below `object` that carry layout controllers, in tree order.
void Collect(Object* object, std::vector<RectTransform*>& out) {
    // An inactive object cuts off its whole subtree. Parents go into the list before their
    // children, which both passes of ForceRebuild depend on.
    if (!object->ActiveSelf() || object->IsDestroyed())
        return;
    if (auto* rect = RectOf(object); rect && rect->Parts().controllerCount > 0)
        out.push_back(rect);
    for (auto& child : object->Children())
        Collect(child.get(), out);
}

template <class F> void ForControllers(RectTransform* rect, bool selfControllers, F f) {
    const GuiParts& parts = rect->Parts();
    for (int i = 0; i < parts.controllerCount; ++i) {
        auto& [c, lc] = parts.controllers[i];
        if (c->Enabled() && !c->IsDestroyed() && lc->IsSelfController() == selfControllers)
            f(*lc);
    }
}

} // namespace

RectTransform* LayoutRebuilder::LayoutRoot(RectTransform* rect) {
    RectTransform* root = rect;
    // The climb ends at the first ancestor without a running group, so a group above a plain
    // rectangle is not reached.
    for (Object* o = rect->GetObject() ? rect->GetObject()->Parent() : nullptr; o;
         o = o->Parent()) {
        auto* parentRect = RectOf(o);
        if (!parentRect || !HasLayoutGroup(*parentRect))
            break;
        root = parentRect;
    }
    return root;
}

void LayoutRebuilder::MarkForRebuild(RectTransform* rect) {
    // Controllers move and resize rectangles during a rebuild; if those changes were queued, each
    // rebuild could ask for another.
    if (rebuilding_ || !rect || !rect->GetObject())
        return;
    RectTransform* root = LayoutRoot(rect);
    if (Canvas* canvas = root->GetCanvas())
        canvas->AddDirtyLayoutRoot(root);
}

void LayoutRebuilder::ForceRebuild(RectTransform* root) {
    if (!root || !root->GetObject() || rebuilding_)
        return;
    rebuilding_ = true;
    // Clears the flag on leaving the function, even by an exception; left set, it would block all
    // later layout.
    struct Reset {
        ~Reset() { rebuilding_ = false; }
    } reset;
    std::vector<RectTransform*> objects;
    Collect(root->GetObject(), objects);
    for (int axis = 0; axis < 2; ++axis) {
        // Backwards through the list, so nested groups have their totals ready when the enclosing
        // group reads them.
        for (size_t i = objects.size(); i-- > 0;)
            ForControllers(objects[i], false,
                           [&](LayoutController& c) { c.CalculateLayoutInput(axis); });
        for (RectTransform* o : objects) {
            // Self controllers go first, so that a group on the same object arranges its children
            // in the rectangle's new size.
            ForControllers(o, true, [&](LayoutController& c) { c.SetLayout(axis); });
            ForControllers(o, false, [&](LayoutController& c) { c.SetLayout(axis); });
        }
    }
}

// Minimum, preferred and flexible are settled separately: the highest priority that reports a
// value wins, and equal priorities take the larger. A preferred 64 at priority 0 yields to 30 at
// priority 1, but beats 30 at its own priority.
LayoutSizes LayoutRebuilder::SizesOf(const RectTransform& rect, int axis) {
    float values[3] = {0, 0, 0};
    int priority[3] = {-1000, -1000, -1000};
    if (rect.GetObject()) {
        const GuiParts& parts = rect.Parts();
        for (int i = 0; i < parts.sourceCount; ++i) {
            auto& [c, source] = parts.sources[i];
            if (!c->Enabled() || c->IsDestroyed())
                continue;
            LayoutSizes s = source->GetLayoutSizes(axis);
            int p = source->LayoutPriority();
            float reported[3] = {s.min, s.preferred, s.flexible};
            for (int k = 0; k < 3; ++k) {
                if (reported[k] < 0)
                    continue;
                if (p > priority[k]) {
                    priority[k] = p;
                    values[k] = reported[k];
                } else if (p == priority[k]) {
                    values[k] = std::max(values[k], reported[k]);
                }
            }
        }
    }
    LayoutSizes out;
    out.min = values[0];
    // A minimum of 50 lifts a preferred size of 30 to 50, so callers can rely on preferred not
    // being below minimum.
    out.preferred = std::max(values[0], values[1]);
    out.flexible = values[2];
    return out;
}

} // namespace corvane
