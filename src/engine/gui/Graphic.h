#pragma once
// Base of everything the GUI draws on a rectangle (images, texts). A graphic has a colour, may
// catch the pointer (raycastTarget: whether hit testing stops at it), and carries a state tint
// that controls such as buttons multiply into its colour to show normal, highlighted, pressed or
// disabled. A graphic needs a RectTransform on its object.

#include "engine/core/Colour.h"
#include "engine/core/Component.h"
#include "engine/core/SceneRevision.h"

namespace corvane {

class RectTransform;

class Graphic : public Component {
public:
    void Fields(FieldVisitor& f) override;

    const Colour& GetColour() const { return colour_; }
    virtual void SetColour(const Colour& colour) { colour_ = colour; }
    /// Sets the alpha and keeps red, green and blue.
    void SetAlpha(float alpha) { SetColour(colour_.WithAlpha(alpha)); }

    bool RaycastTarget() const { return raycastTarget_; }
    void SetRaycastTarget(bool catches) {
        if (raycastTarget_ != catches)
            BumpSceneRevision();
        raycastTarget_ = catches;
    }
    /// Whether the pointer at `point` (canvas units) is caught, given that it lies inside the
    /// rectangle; graphics with holes refine this.
    virtual bool CatchesAt(Vec2 /*point*/) const { return true; }

    /// The tint a control applies on top of the colour (white when none does).
    const Colour& StateTint() const { return stateTint_; }
    void SetStateTint(const Colour& tint) { stateTint_ = tint; }
    /// Colour times state tint, channel by channel.
    Colour DrawColour() const;

    RectTransform* Rect() const;

protected:
    Colour colour_ = Colour::White();
    bool raycastTarget_ = true;
    Colour stateTint_ = Colour::White();
};

/// Clips what its object's descendants draw, and where they catch the pointer, to its object's
/// rectangle. Scroll views put one on their viewport.
class RectMask : public Component {};

} // namespace corvane
