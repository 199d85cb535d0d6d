#pragma once
// The "Viewable" element: an enlarged picture shown over everything stacked below it. Whoever
// opens it sets the picture on `imageModule`; the close control destroys the element's instance.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace corvane {
class Button;
class Image;
} // namespace corvane

namespace corvane::game {

class ViewableGUI : public Component {
public:
    /// The picture.
    Ref<Image> imageModule;
    /// The control that closes the element; its clicks run Close().
    Ref<Button> closeButton;

    void Fields(FieldVisitor& f) override;

    /// Destroys the element's instance.
    void Close();

protected:
    void OnCreate() override;
};

} // namespace corvane::game
