/*
 * Moves a content rectangle behind a viewport and keeps up to two scrollbars in step with it.
 * Drags and wheel turns go through ScrollBy, which moves the content, pulls it back into range and
 * updates the bars; OnUpdate does the same without a move, and a bar's listener comes in through
 * SetNormalizedPosition. The scroll position is not stored but worked out from the two world
 * rectangles, so pending layout is flushed before they are measured.
 */
#include "engine/gui/ScrollView.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/Graphic.h"

#include <algorithm>
#include <cmath>

namespace corvane {

CORVANE_COMPONENT(ScrollView);

namespace {
float Along(Vec2 v, int axis) {
    return axis == 0 ? v.x : v.y;
}
} // namespace

void ScrollView::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("content", content_);
    f("viewport", viewport_);
    f("horizontal", horizontal);
    f("vertical", vertical);
    f("scrollSensitivity", scrollSensitivity);
    f("verticalScrollbar", verticalScrollbar_);
    f("horizontalScrollbar", horizontalScrollbar_);
}

// Without a viewport of its own the view's rectangle is the window; the result is null when there
// is none either.
RectTransform* ScrollView::Viewport() const {
    if (RectTransform* v = viewport_.Get())
        return v;
    return RectOf(GetObject());
}

void ScrollView::OnCreate() {
    // The viewport clips whatever scrolls out of it; a scroll view without a mask would show
    // and catch the pointer on content outside its window.
    if (RectTransform* v = Viewport())
        if (!v->GetObject()->GetComponent<RectMask>())
            v->GetObject()->AddComponent<RectMask>();
}

void ScrollView::OnEnable() {
    ListenToScrollbars();
}

void ScrollView::ListenToScrollbars() {
    // The listener is kept by the scrollbar, which may outlast this view, so it holds a Ref and
    // does nothing once that yields no view.
    Ref<ScrollView> self(this);
    // Acts only when the bar differs from the one listened to, so calling this every frame adds no
    // second listener. The old listener has to be removed before its id is overwritten, as nothing
    // else identifies it.
    if (verticalScrollbar_.Get() != listenedVertical_.Get()) {
        if (Scrollbar* old = listenedVertical_.Get())
            old->onValueChanged.RemoveListener(verticalListener_);
        listenedVertical_ = verticalScrollbar_;
        if (Scrollbar* bar = verticalScrollbar_.Get())
            verticalListener_ = bar->onValueChanged.AddListener([self](float v) {
                if (ScrollView* s = self.Get(); s && !s->updatingBars_)
                    s->SetNormalizedPosition(1, v);
            });
    }
    if (horizontalScrollbar_.Get() != listenedHorizontal_.Get()) {
        if (Scrollbar* old = listenedHorizontal_.Get())
            old->onValueChanged.RemoveListener(horizontalListener_);
        listenedHorizontal_ = horizontalScrollbar_;
        if (Scrollbar* bar = horizontalScrollbar_.Get())
            horizontalListener_ = bar->onValueChanged.AddListener([self](float v) {
                if (ScrollView* s = self.Get(); s && !s->updatingBars_)
                    s->SetNormalizedPosition(0, v);
            });
    }
}

// Content smaller than the viewport is treated as if it filled it, with the pivot deciding where
// the extra goes. Content 100 high in a view of 300 with pivot 1 has its lower edge moved down by
// 200 and its top kept, so it rests at the top.
Rect ScrollView::ContentBounds() const {
    RectTransform* content = content_.Get();
    RectTransform* view = Viewport();
    if (!content || !view)
        return {};
    Rect c = content->WorldRect();
    Rect v = view->WorldRect();
    Vec2 pivot = content->Pivot();
    if (c.width < v.width) {
        c.x -= (v.width - c.width) * pivot.x;
        c.width = v.width;
    }
    if (c.height < v.height) {
        c.y -= (v.height - c.height) * pivot.y;
        c.height = v.height;
    }
    return c;
}

float ScrollView::NormalizedPosition(int axis) {
    RectTransform* view = Viewport();
    if (!content_ || !view)
        return 0;
    if (Canvas* canvas = view->GetCanvas())
        canvas->FlushLayout();
    Rect c = ContentBounds();
    Rect v = view->WorldRect();
    float hidden = Along(c.Size(), axis) - Along(v.Size(), axis);
    float viewMin = Along(v.Min(), axis), contentMin = Along(c.Min(), axis);
    // With nothing hidden the division below would be by zero or nearly so; the answer is then one
    // end or the other.
    if (hidden <= 0.001f)
        return viewMin > contentMin + 0.001f ? 1.0f : 0.0f;
    // Runs from 0 at the lower or left end to 1 at the upper or right end. Content of 500 in a
    // view of 200 hides 300; when it starts 150 below the view the result is 0.5. It is not
    // clamped.
    return (viewMin - contentMin) / hidden;
}

// The inverse of NormalizedPosition. With 300 hidden, position 1 puts the content's lower edge 300
// below the view's, which makes the upper edges meet. The horizontal and vertical switches are not
// consulted here.
void ScrollView::SetNormalizedPosition(int axis, float position) {
    RectTransform* content = content_.Get();
    RectTransform* view = Viewport();
    if (!content || !view)
        return;
    if (Canvas* canvas = view->GetCanvas())
        canvas->FlushLayout();
    position = std::clamp(position, 0.0f, 1.0f);
    Rect c = ContentBounds();
    Rect v = view->WorldRect();
    float hidden = Along(c.Size(), axis) - Along(v.Size(), axis);
    float desiredMin = Along(v.Min(), axis) - position * hidden;
    float delta = desiredMin - Along(c.Min(), axis);
    Vec2 move = axis == 0 ? Vec2{delta, 0} : Vec2{0, delta};
    // Rectangles are measured in canvas units but anchoredPosition is in the parent's: at a scale
    // of 2, a move of 30 becomes 15. A scale of 0 leaves that axis where it is.
    Vec2 scale = content->ParentFrame().scale;
    Vec2 pos = content->AnchoredPosition();
    content->SetAnchoredPosition({pos.x + (scale.x != 0 ? move.x / scale.x : 0),
                                  pos.y + (scale.y != 0 ? move.y / scale.y : 0)});
    UpdateScrollbars();
}

float ScrollView::VerticalNormalizedPosition() {
    return NormalizedPosition(1);
}
void ScrollView::SetVerticalNormalizedPosition(float p) {
    SetNormalizedPosition(1, p);
}
float ScrollView::HorizontalNormalizedPosition() {
    return NormalizedPosition(0);
}
void ScrollView::SetHorizontalNormalizedPosition(float p) {
    SetNormalizedPosition(0, p);
}

// Neither flushes the layout nor limits the move; ScrollBy does both around it.
void ScrollView::MoveContent(Vec2 delta) {
    RectTransform* content = content_.Get();
    if (!content)
        return;
    if (!horizontal)
        delta.x = 0;
    if (!vertical)
        delta.y = 0;
    Vec2 scale = content->ParentFrame().scale;
    Vec2 pos = content->AnchoredPosition();
    content->SetAnchoredPosition({pos.x + (scale.x != 0 ? delta.x / scale.x : 0),
                                  pos.y + (scale.y != 0 ? delta.y / scale.y : 0)});
}

void ScrollView::Clamp() {
    RectTransform* view = Viewport();
    RectTransform* content = content_.Get();
    if (!view || !content)
        return;
    Rect c = ContentBounds();
    Rect v = view->WorldRect();
    Vec2 offset{0, 0};
    for (int axis = 0; axis < 2; ++axis) {
        float toMax = Along(v.Max(), axis) - Along(c.Max(), axis);
        float toMin = Along(v.Min(), axis) - Along(c.Min(), axis);
        // ContentBounds is at least as large as the view, so a gap can open at one end only. With
        // the view from 0 to 200 and content from -320 to 180, toMax is 20 and the content moves
        // up to -300 to 200. The tolerance keeps rounding from moving settled content every frame.
        float o = toMax > 0.001f ? toMax : (toMin < -0.001f ? toMin : 0);
        (axis == 0 ? offset.x : offset.y) = o;
    }
    if (offset.x != 0 || offset.y != 0) {
        Vec2 scale = content->ParentFrame().scale;
        Vec2 pos = content->AnchoredPosition();
        content->SetAnchoredPosition({pos.x + (scale.x != 0 ? offset.x / scale.x : 0),
                                      pos.y + (scale.y != 0 ? offset.y / scale.y : 0)});
    }
}

void ScrollView::ScrollBy(Vec2 delta) {
    if (Canvas* canvas = Viewport() ? Viewport()->GetCanvas() : nullptr)
        canvas->FlushLayout();
    MoveContent(delta);
    Clamp();
    UpdateScrollbars();
}

void ScrollView::OnDrag(const PointerEvent& e) {
    ScrollBy(e.delta);
}

void ScrollView::OnScroll(const PointerEvent& e) {
    // Turning the wheel away from the player shows what is above: the content moves down.
    Vec2 delta{e.scroll.x * scrollSensitivity, -e.scroll.y * scrollSensitivity};
    // A view that scrolls only vertically takes a sideways wheel as well, which MoveContent would
    // otherwise discard.
    if (vertical && !horizontal && delta.y == 0)
        delta.y = delta.x;
    ScrollBy(delta);
}

// Catches what changed without a scroll: bars assigned since the last frame, and content or a
// viewport that was resized.
void ScrollView::OnUpdate() {
    ListenToScrollbars();
    if (Canvas* canvas = Viewport() ? Viewport()->GetCanvas() : nullptr)
        canvas->FlushLayout();
    Clamp();
    UpdateScrollbars();
}

void ScrollView::UpdateScrollbars() {
    RectTransform* view = Viewport();
    if (!view || !content_)
        return;
    // While this is set the bars' listeners ignore value changes, so an update made here cannot
    // come back as a scroll.
    updatingBars_ = true;
    Rect c = ContentBounds();
    Rect v = view->WorldRect();
    if (Scrollbar* bar = verticalScrollbar_.Get()) {
        // The handle shows the visible share: a view of 200 over content of 500 gives 0.4, and
        // content without height gives a full bar.
        bar->SetSize(c.height > 0 ? std::clamp(v.height / c.height, 0.0f, 1.0f) : 1);
        bar->SetValueWithoutNotify(NormalizedPosition(1));
    }
    if (Scrollbar* bar = horizontalScrollbar_.Get()) {
        bar->SetSize(c.width > 0 ? std::clamp(v.width / c.width, 0.0f, 1.0f) : 1);
        bar->SetValueWithoutNotify(NormalizedPosition(0));
    }
    updatingBars_ = false;
}

} // namespace corvane
