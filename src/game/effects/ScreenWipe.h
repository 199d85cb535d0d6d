#pragma once
// A full-screen panel that slides across the screen: in from the right edge to the middle, with
// two sounds, then, once the caller has changed what lies below it, on to the left edge, where
// it removes its GUI element ("Screen Wipe"). The panel exists from its loading until the end of
// its WipeOut. Moves go at a constant speed and stop exactly on their target.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"

namespace corvane {
class FieldVisitor;
class RectTransform;
} // namespace corvane

namespace corvane::game {

class ScreenWipe : public Component {
public:
    /// Authored: GUI units per second.
    float wipeSpeed = 6000.0f;
    /// Authored: the horizontal positions off screen on the right and on the left.
    float rightX = 2000.0f;
    float leftX = -2000.0f;
    /// Authored: the panel's rectangle (the element's own when left empty).
    Ref<RectTransform> rectTrans;

    void Fields(FieldVisitor& f) override;

    /// Puts the panel at `rightX`, plays "Screen Wipe" and "Screen Wipe 2" together, and slides
    /// it to the middle.
    Sequence WipeIn();
    /// Slides the panel to `leftX`, then destroys the wipe's object.
    Sequence WipeOut();
    /// Slides the panel's local position to `x` horizontally, keeping its height and depth;
    /// ends one frame after it arrives (a panel within 0.1 units snaps there).
    Sequence MoveToPos(float x);

protected:
    void OnCreate() override;

private:
    Object* Panel() const;
};

} // namespace corvane::game
