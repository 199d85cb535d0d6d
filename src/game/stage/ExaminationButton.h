#pragma once
// One examinable spot of an examination map: a button with an icon, known to the script by its
// tag. The map wires the spot to whichever option names its tag and shows the examined icon once
// the spot has been examined for the location's current occupant.

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"

#include <string>

namespace corvane {
class Button;
class Image;
} // namespace corvane

namespace corvane::game {

class ExaminationButton : public Component {
public:
    /// Authored: the clickable button (the one on the spot's own object when left empty).
    Ref<Button> button;
    /// Authored: the spot's icon.
    Ref<Image> icon;
    /// Authored: the icon shown once the spot has been examined.
    AssetPath examinedSprite;
    /// Authored: the spot's tag, matched without regard to case against the option texts.
    std::string examineTag;

    void Fields(FieldVisitor& f) override;

    /// The spot's button: the authored one, else the one on its own object; nullptr when none.
    Button* GetButton() const;

protected:
    void OnCreate() override;
};

} // namespace corvane::game
