#pragma once
// A scroll view: a content rectangle moved inside a viewport that clips it. The player drags
// the content or turns the wheel over it; scroll bars follow and can be dragged in turn. The
// content is kept from leaving the viewport: it cannot be moved past its ends, and content
// smaller than the viewport stays where its pivot puts it. The normalized positions say which
// part shows: vertically 1 is the top of the content and 0 its bottom, horizontally 0 is its
// left end and 1 its right end.

#include "engine/core/Component.h"
#include "engine/gui/PointerEvents.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/Slider.h"

namespace corvane {

class ScrollView : public Component, public PointerListener {
public:
    void Fields(FieldVisitor& f) override;

    RectTransform* Content() const { return content_.Get(); }
    void SetContent(RectTransform* content) { content_.Reset(content); }
    /// The viewport: the authored one, or the scroll view's own rectangle.
    RectTransform* Viewport() const;

    float VerticalNormalizedPosition();
    void SetVerticalNormalizedPosition(float position);
    float HorizontalNormalizedPosition();
    void SetHorizontalNormalizedPosition(float position);

    /// Moves the content by `delta` world units (y upwards), within its bounds.
    void ScrollBy(Vec2 delta);

    unsigned ListensTo() const override { return POINTER_DRAG | POINTER_SCROLL; }
    void OnDrag(const PointerEvent& e) override;
    void OnScroll(const PointerEvent& e) override;

    bool horizontal = false;
    bool vertical = true;
    float scrollSensitivity = 40; ///< world units per wheel step

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnUpdate() override;

private:
    float NormalizedPosition(int axis);
    void SetNormalizedPosition(int axis, float position);
    /// Moves the content by `delta` world units on the allowed axes.
    void MoveContent(Vec2 delta);
    /// The content's bounds, grown to the viewport's size about the content's pivot when
    /// smaller.
    Rect ContentBounds() const;
    void Clamp();
    void UpdateScrollbars();
    void ListenToScrollbars();

    Ref<RectTransform> content_;
    Ref<RectTransform> viewport_;
    Ref<Scrollbar> verticalScrollbar_;
    Ref<Scrollbar> horizontalScrollbar_;
    bool updatingBars_ = false;
    int verticalListener_ = 0, horizontalListener_ = 0;
    Ref<Scrollbar> listenedVertical_, listenedHorizontal_;
};

} // namespace corvane
