/*
 * Turns pointer positions into values, and values into anchors, for sliders and scroll bars. A
 * press or drag reaches FollowPointer, which measures the pointer along the track and hands the
 * result to Set; Set limits the value, redraws through UpdateVisuals and then tells the listeners.
 * The small helpers at the top reduce the four directions to an axis and a reversed flag, so both
 * classes share one calculation for all directions. OnEnable places the rectangles for values that
 * were loaded rather than set.
 */
#include "engine/gui/Slider.h"

#include "engine/core/ComponentRegistry.h"

#include <algorithm>
#include <cmath>

namespace corvane {

CORVANE_COMPONENT(Slider);
CORVANE_COMPONENT(Scrollbar);

namespace {

int AxisOf(SlideDirection d) {
    return d == SlideDirection::LeftToRight || d == SlideDirection::RightToLeft ? 0 : 1;
}

// Reversed directions run against the axis: their value grows towards smaller x or smaller y.
bool Reversed(SlideDirection d) {
    return d == SlideDirection::RightToLeft || d == SlideDirection::TopToBottom;
}

float Along(Vec2 v, int axis) {
    return axis == 0 ? v.x : v.y;
}

void SetAlong(Vec2& v, int axis, float value) {
    (axis == 0 ? v.x : v.y) = value;
}

/// The rectangle a handle or fill moves in: the parent of the first of them that is set.
Rect TrackOf(RectTransform* first, RectTransform* second, const RectTransform* own) {
    // A rectangle without a parent is passed over, and the next one is tried. The control's own
    // rectangle is the last resort, and an empty one stands in if that is absent too.
    for (RectTransform* r : {first, second})
        if (r)
            if (RectTransform* parent = r->ParentRect())
                return parent->WorldRect();
    return own ? own->WorldRect() : Rect{};
}

void CheckDirection(FieldVisitor& f, SlideDirection d) {
    int raw = static_cast<int>(d);
    if (f.Loading() && (raw < 0 || raw > 3))
        f.Fail(f.Pointer() + "/direction",
               "direction must be 0 (left to right), 1 (right to left), 2 (bottom to top) or 3 "
               "(top to bottom)");
}

} // namespace

// ---- Slider ----------------------------------------------------------------------------------

void Slider::Fields(FieldVisitor& f) {
    Selectable::Fields(f);
    f("minValue", minValue_);
    f("maxValue", maxValue_);
    f("wholeNumbers", wholeNumbers_);
    f("value", value_);
    f("direction", direction_);
    f("fillRect", fillRect_);
    f("handleRect", handleRect_);
    CheckDirection(f, direction_);
    // Must come after the limits and wholeNumbers have been visited, since Clamp uses them. No
    // listener runs for a loaded value.
    if (f.Loading())
        value_ = Clamp(value_);
}

float Slider::Clamp(float value) const {
    // The limits may be given in descending order, but std::clamp needs its low bound first.
    float lo = std::min(minValue_, maxValue_), hi = std::max(minValue_, maxValue_);
    value = std::clamp(value, lo, hi);
    if (wholeNumbers_)
        value = std::round(value);
    return value;
}

void Slider::Set(float value, bool notify) {
    float v = Clamp(value);
    // An unchanged value is still redrawn because the range may have moved: 5 sits at 0.5 in 0 to
    // 10 but at 0.25 in 0 to 20.
    if (v == value_) {
        UpdateVisuals();
        return;
    }
    // Stored and drawn before the listeners run, so they read the new value, and a listener that
    // sets the same value again does not start another round.
    value_ = v;
    UpdateVisuals();
    if (notify)
        onValueChanged.Invoke(value_);
}

void Slider::SetValue(float value) {
    Set(value, true);
}
void Slider::SetValueWithoutNotify(float value) {
    Set(value, false);
}

void Slider::SetRange(float min, float max) {
    minValue_ = min;
    maxValue_ = max;
    Set(value_, true);
}

void Slider::SetWholeNumbers(bool whole) {
    wholeNumbers_ = whole;
    Set(value_, true);
}

void Slider::SetDirection(SlideDirection direction) {
    direction_ = direction;
    UpdateVisuals();
}

float Slider::NormalizedValue() const {
    // An empty range would divide by zero below. A descending range works: from 10 to 0, the value
    // 3 gives (3 - 10) / (0 - 10) = 0.7.
    if (minValue_ == maxValue_)
        return 0;
    return std::clamp((value_ - minValue_) / (maxValue_ - minValue_), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float normalized) {
    SetValue(minValue_ + (maxValue_ - minValue_) * std::clamp(normalized, 0.0f, 1.0f));
}

void Slider::OnEnable() {
    Selectable::OnEnable();
    UpdateVisuals();
}

void Slider::UpdateVisuals() {
    int axis = AxisOf(direction_);
    bool reversed = Reversed(direction_);
    float n = NormalizedValue();
    if (RectTransform* fill = fillRect_.Get()) {
        Vec2 lo{0, 0}, hi{1, 1};
        if (reversed)
            SetAlong(lo, axis, 1 - n);
        else
            SetAlong(hi, axis, n);
        fill->SetAnchors(lo, hi);
    }
    if (RectTransform* handle = handleRect_.Get()) {
        Vec2 lo{0, 0}, hi{1, 1};
        SetAlong(lo, axis, reversed ? 1 - n : n);
        SetAlong(hi, axis, reversed ? 1 - n : n);
        handle->SetAnchors(lo, hi);
    }
}

void Slider::FollowPointer(Vec2 point) {
    Rect track = TrackOf(handleRect_.Get(), fillRect_.Get(), RectOf(GetObject()));
    int axis = AxisOf(direction_);
    // A track without length gives no fraction, so the value is left alone. On a track starting at
    // 100 with length 200, a pointer at 150 gives 0.25, or 0.75 when reversed.
    float length = Along(track.Size(), axis);
    if (length <= 0)
        return;
    float n = std::clamp((Along(point, axis) - Along(track.Min(), axis)) / length, 0.0f, 1.0f);
    SetNormalizedValue(Reversed(direction_) ? 1 - n : n);
}

void Slider::OnPointerDown(const PointerEvent& e) {
    Selectable::OnPointerDown(e);
    if (IsInteractable())
        FollowPointer(e.position);
}

// The pointer need not be over the track: beyond either end, FollowPointer holds the value at that
// end.
void Slider::OnDrag(const PointerEvent& e) {
    if (IsInteractable())
        FollowPointer(e.position);
}

// ---- Scrollbar -------------------------------------------------------------------------------

void Scrollbar::Fields(FieldVisitor& f) {
    Selectable::Fields(f);
    f("value", value_);
    f("size", size_);
    f("numberOfSteps", numberOfSteps_);
    f("direction", direction_);
    f("handleRect", handleRect_);
    CheckDirection(f, direction_);
    if (f.Loading()) {
        value_ = std::clamp(value_, 0.0f, 1.0f);
        size_ = std::clamp(size_, 0.0f, 1.0f);
    }
}

void Scrollbar::Set(float value, bool notify) {
    float v = std::clamp(value, 0.0f, 1.0f);
    // N steps leave N - 1 gaps: with 5 steps, 0.6 becomes round(2.4) / 4 = 0.5. With 0 or 1 the
    // value moves freely, which also keeps the divisor above zero.
    if (numberOfSteps_ > 1)
        v = std::round(v * static_cast<float>(numberOfSteps_ - 1)) /
            static_cast<float>(numberOfSteps_ - 1);
    bool changed = v != value_;
    value_ = v;
    UpdateVisuals();
    if (changed && notify)
        onValueChanged.Invoke(value_);
}

void Scrollbar::SetValue(float value) {
    Set(value, true);
}
void Scrollbar::SetValueWithoutNotify(float value) {
    Set(value, false);
}

void Scrollbar::SetSize(float size) {
    size_ = std::clamp(size, 0.0f, 1.0f);
    UpdateVisuals();
}

void Scrollbar::OnEnable() {
    Selectable::OnEnable();
    UpdateVisuals();
}

void Scrollbar::UpdateVisuals() {
    RectTransform* handle = handleRect_.Get();
    if (!handle)
        return;
    int axis = AxisOf(direction_);
    // The value is a fraction of the room the handle leaves free, so at 1 the handle ends exactly
    // at the track's end. With size 0.2 and value 0.25 it spans 0.2 to 0.4, or 0.6 to 0.8 when
    // reversed.
    float start = value_ * (1 - size_);
    if (Reversed(direction_))
        start = 1 - start - size_;
    Vec2 lo{0, 0}, hi{1, 1};
    SetAlong(lo, axis, start);
    SetAlong(hi, axis, start + size_);
    handle->SetAnchors(lo, hi);
}

void Scrollbar::FollowPointer(Vec2 point) {
    RectTransform* handle = handleRect_.Get();
    if (!handle)
        return;
    Rect track = TrackOf(handle, nullptr, RectOf(GetObject()));
    int axis = AxisOf(direction_);
    float length = Along(track.Size(), axis);
    // A handle as long as the track has nowhere to go, and the division below needs room above
    // zero.
    float room = length * (1 - size_);
    if (room <= 0)
        return;
    float handleLength = length * size_;
    // Finds the handle's start from the pointer. On a track from 0 to 100 with size 0.2, a pointer
    // at 50 held 5 past the centre gives 50 - 5 - 10 = 35, and 35 / 80 = 0.4375. Set clamps
    // results beyond the ends.
    float startOfHandle =
        Along(point, axis) - grab_ - handleLength * 0.5f - Along(track.Min(), axis);
    float v = startOfHandle / room;
    SetValue(Reversed(direction_) ? 1 - v : v);
}

void Scrollbar::OnPointerDown(const PointerEvent& e) {
    Selectable::OnPointerDown(e);
    if (!IsInteractable())
        return;
    // With no offset, a press on the bare track centres the handle on the pointer as far as the
    // ends allow. The offset taken below lasts through the drag, so the handle does not jump.
    grab_ = 0;
    if (RectTransform* handle = handleRect_.Get()) {
        Rect h = handle->WorldRect();
        int axis = AxisOf(direction_);
        if (h.Contains(e.position)) {
            grab_ = Along(e.position, axis) - Along(h.Centre(), axis);
            return; // taking the handle does not move it
        }
    }
    FollowPointer(e.position);
}

void Scrollbar::OnDrag(const PointerEvent& e) {
    if (IsInteractable())
        FollowPointer(e.position);
}

} // namespace corvane
