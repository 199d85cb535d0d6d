/*
 * Connects the close button to the removal of the element: OnCreate adds a click listener, and a
 * click reaches DestroyElement through Close.
 */
#include "game/gui/ViewableGUI.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/gui/Button.h"
#include "engine/gui/Image.h"
#include "game/gui/GUIElementInstance.h"

namespace corvane::game {

CORVANE_COMPONENT(ViewableGUI);

void ViewableGUI::Fields(FieldVisitor& f) {
    f("imageModule", imageModule);
    f("closeButton", closeButton);
}

void ViewableGUI::OnCreate() {
    if (Button* button = closeButton.Get()) {
        Ref<ViewableGUI> self(this);
        // Capturing a Ref instead of `this` makes a click after the component's end do nothing.
        button->onClick.AddListener([self] {
            if (self)
                self->Close();
        });
    }
}

void ViewableGUI::Close() {
    GUIElementInstance::DestroyElement(this);
}

} // namespace corvane::game
