#pragma once
// An authoring aid for buttons placed in pixels on a screen-sized picture: switching `activate`
// on turns the button's placement into relative anchors, so it keeps its place and size as
// fractions of the screen at any resolution. The switch turns itself off again.
//
// There is no editor to notice the switch, so the conversion runs when the component's values
// arrive: when it is created from a template, and whenever a tool that edits the values calls
// OnValidate().

#include "engine/core/Colour.h"
#include "engine/core/Component.h"

namespace corvane::game {

class ExamineButtonHelper : public Component {
public:
    /// The authoring switch.
    bool activate = false;

    void Fields(FieldVisitor& f) override;

    /// Called after the values were edited: converts when `activate` is on.
    void OnValidate();
    /// Converts the button's rectangle for a screen of `screen` pixels and turns `activate` off.
    void Resize(Vec2 screen);

protected:
    void OnCreate() override { OnValidate(); }
};

} // namespace corvane::game
