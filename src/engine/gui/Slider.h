#pragma once
// A control for a value in a range: the player presses or drags along its track and the value
// follows the pointer. The fill rectangle (if any) is stretched from the start of the track to
// the value, and the handle (if any) is anchored at the value. With wholeNumbers the value is
// rounded to an integer. Value-changed listeners run whenever the value actually changes
// through SetValue or the pointer, but not through SetValueWithoutNotify.

#include "engine/gui/Listeners.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/Selectable.h"

namespace corvane {

enum class SlideDirection { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

class Slider : public Selectable {
public:
    Listeners<float> onValueChanged;

    void Fields(FieldVisitor& f) override;

    float MinValue() const { return minValue_; }
    float MaxValue() const { return maxValue_; }
    /// Sets the range and brings the value into it (listeners run if that changes it).
    void SetRange(float min, float max);
    bool WholeNumbers() const { return wholeNumbers_; }
    void SetWholeNumbers(bool whole);
    float Value() const { return value_; }
    void SetValue(float value);
    void SetValueWithoutNotify(float value);
    /// The value as a fraction of the range (0 when the range is empty).
    float NormalizedValue() const;
    void SetNormalizedValue(float normalized);
    SlideDirection Direction() const { return direction_; }
    void SetDirection(SlideDirection direction);

    RectTransform* FillRect() const { return fillRect_.Get(); }
    RectTransform* HandleRect() const { return handleRect_.Get(); }

    unsigned ListensTo() const override { return Selectable::ListensTo() | POINTER_DRAG; }
    void OnPointerDown(const PointerEvent& e) override;
    void OnDrag(const PointerEvent& e) override;

protected:
    void OnEnable() override;

private:
    void Set(float value, bool notify);
    float Clamp(float value) const;
    void UpdateVisuals();
    void FollowPointer(Vec2 point);

    float minValue_ = 0;
    float maxValue_ = 1;
    bool wholeNumbers_ = false;
    float value_ = 0;
    SlideDirection direction_ = SlideDirection::LeftToRight;
    Ref<RectTransform> fillRect_;
    Ref<RectTransform> handleRect_;
};

/// A scroll bar: a handle of `size` (a fraction of the track) at `value` (0 start, 1 end)
/// along its track, dragged by the player. Scroll views drive it and listen to it.
class Scrollbar : public Selectable {
public:
    Listeners<float> onValueChanged;

    void Fields(FieldVisitor& f) override;

    float Value() const { return value_; }
    void SetValue(float value);
    void SetValueWithoutNotify(float value);
    float Size() const { return size_; }
    void SetSize(float size);
    SlideDirection Direction() const { return direction_; }
    RectTransform* HandleRect() const { return handleRect_.Get(); }

    unsigned ListensTo() const override { return Selectable::ListensTo() | POINTER_DRAG; }
    void OnPointerDown(const PointerEvent& e) override;
    void OnDrag(const PointerEvent& e) override;

protected:
    void OnEnable() override;

private:
    void Set(float value, bool notify);
    void UpdateVisuals();
    void FollowPointer(Vec2 point);

    float value_ = 0;
    float size_ = 0.2f;
    int numberOfSteps_ = 0;
    SlideDirection direction_ = SlideDirection::BottomToTop;
    Ref<RectTransform> handleRect_;
    float grab_ = 0; // where on the handle it was taken, from its centre, in world units
};

} // namespace corvane
