#pragma once
// A developer's aid for checking that controls fire: each click of the buttons it is given (or of
// the button on its own object, when it is given none) writes the authored message, followed by
// the button's name, to the debug log.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

#include <string>
#include <vector>

namespace corvane {
class Button;
class FieldVisitor;
} // namespace corvane

namespace corvane::game {

class ButtonTester : public Component {
public:
    /// Authored: what a click writes before the button's name.
    std::string message = "Button pressed";
    /// Authored: the controls to listen to; none means the button on this object.
    std::vector<Ref<Button>> buttons;

    void Fields(FieldVisitor& f) override;

    /// Writes `message` to the debug log.
    static void DebugTest(const std::string& message);

protected:
    void OnCreate() override;
};

} // namespace corvane::game
