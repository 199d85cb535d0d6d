#pragma once
// The item a character holds up inside a portrait (a letter, a key): shown or hidden with the
// portrait's emotion, it pops in and out with a squash-and-stretch bounce of its scale. It lives
// as long as the portrait it belongs to.

#include "engine/core/Colour.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"

namespace corvane {
class Object;
}

namespace corvane::game {

class EvidenceSprite : public Component {
public:
    /// Authored: scale units per second of the bounce, and its extreme scales.
    float animSpeed = 8.0f;
    float stretchFactor = 1.2f;
    float squashFactor = 0.8f;

    Ref<Object> trans;
    /// The item's scale in the template.
    Vec3 originScale{1, 1, 1};
    /// Whether the item should be shown; the portrait writes it when its emotion changes.
    bool visible = false;

    void Fields(FieldVisitor& f) override;

    void SetEvidenceVisible(bool shown) { visible = shown; }

protected:
    void OnCreate() override;
    void OnEnable() override;

private:
    Sequence Bounce();
    /// Moves the scale straight towards `target` until it is within 0.1 of it.
    Sequence MoveTo(Vec3 target);
};

} // namespace corvane::game
