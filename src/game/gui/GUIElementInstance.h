#pragma once
// Marks the root object of a GUI element's instance with the element's name. The GUI loader puts
// it on every instance it creates and on the instances authored to exist from the start; when
// the instance is destroyed, by whoever destroys it, the marker reports "gui-close" with the
// name. Components inside an element use it to find the instance they must destroy to close
// the element.

#include "engine/core/Component.h"

#include <string>

namespace corvane::game {

class GUIElementInstance : public Component {
public:
    /// The registry name of the element this object is an instance of.
    std::string name;

    void Fields(FieldVisitor& f) override;

    /// The root of the element instance that holds `component`: the nearest object, from the
    /// component's own upwards, that carries a marker; the component's own object when none does.
    static Object* ElementOf(const Component* component);
    /// Asks for destruction of the element instance that holds `component` (see ElementOf).
    static void DestroyElement(const Component* component);

protected:
    void OnDestroy() override;
};

} // namespace corvane::game
