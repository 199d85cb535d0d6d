#pragma once
// Pointer input for the GUI. The application fills one PointerInput per frame from the input
// devices (tests and the headless harness fill it directly) and hands it to the canvas; the
// canvas hit-tests from the top of the drawing order down and delivers enter, exit, down, up,
// click, drag and scroll to components that implement PointerListener.
//
// Delivery: enter and exit go to every object on the path from the element under the pointer
// up to the canvas that the pointer came onto or left. Down, click, drag and scroll go to the
// nearest object on that path (the hit element first) that has a listener for that kind; all
// its listeners of that kind get it. Up goes to the object that got the down. A click is a
// release over the same object that took the press, without a drag in between.

#include "engine/core/Colour.h"
#include "engine/core/Ref.h"

namespace corvane {

class Object;

struct PointerInput {
    Vec2 position;         ///< window pixels, origin top left, y downwards
    bool present = true;   ///< false: no pointer at all (everything under it is left)
    bool pressed = false;  ///< the primary button went down this frame
    bool released = false; ///< the primary button went up this frame
    Vec2 scroll;           ///< wheel movement this frame; y positive away from the player
};

enum PointerEventKind : unsigned {
    POINTER_ENTER = 1,
    POINTER_EXIT = 2,
    POINTER_DOWN = 4,
    POINTER_UP = 8,
    POINTER_CLICK = 16,
    POINTER_DRAG = 32,
    POINTER_SCROLL = 64,
    POINTER_ALL = 127,
};

struct PointerEvent {
    Vec2 position;      ///< canvas units, y upwards
    Vec2 delta;         ///< movement since the last frame, canvas units
    Vec2 pressPosition; ///< where the press started, canvas units
    Vec2 scroll;
    Object* hit = nullptr; ///< the element under the pointer, or nullptr
};

/// Implemented by components that react to the pointer. A listener only gets events while its
/// component runs.
class PointerListener {
public:
    virtual ~PointerListener() = default;
    /// The kinds this listener takes (bits of PointerEventKind); others pass it by.
    virtual unsigned ListensTo() const { return POINTER_ALL; }
    virtual void OnPointerEnter(const PointerEvent&) {}
    virtual void OnPointerExit(const PointerEvent&) {}
    virtual void OnPointerDown(const PointerEvent&) {}
    virtual void OnPointerUp(const PointerEvent&) {}
    virtual void OnPointerClick(const PointerEvent&) {}
    virtual void OnDrag(const PointerEvent&) {}
    virtual void OnScroll(const PointerEvent&) {}
};

} // namespace corvane
