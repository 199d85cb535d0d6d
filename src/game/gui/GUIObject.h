#pragma once
// The interface of GUI elements that appear and go away over several frames. Callers that hold
// an element only as a GUIObject close it by running its Hide(); the Hide() of a registered
// element ends by destroying the element's instance (see GUIElementInstance::Close).

#include "engine/core/Sequence.h"

namespace corvane::game {

class GUIObject {
public:
    virtual ~GUIObject() = default;
    /// Brings the element onto the screen; ends when it is fully shown.
    virtual Sequence Show() = 0;
    /// Takes the element off the screen; ends when it is gone.
    virtual Sequence Hide() = 0;
};

} // namespace corvane::game
