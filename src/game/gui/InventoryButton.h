#pragma once
// One icon of the notes' grid: the button the player clicks, the icon it shows, and the group
// that makes it visible and usable or an invisible place-holder. Lives in the notes' template.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace corvane {
class AlphaGroup;
class Button;
class Image;
} // namespace corvane

namespace corvane::game {

class InventoryButton : public Component {
public:
    Ref<Button> buttonModule;
    Ref<Image> sprite;
    /// Alpha and interactivity of the icon.
    Ref<AlphaGroup> canvasGroup;

    void Fields(FieldVisitor& f) override;
};

} // namespace corvane::game
