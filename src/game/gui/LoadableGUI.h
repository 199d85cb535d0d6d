#pragma once
// One record of the GUI element registry: the element's name, where its template lives, and the
// instance of it that currently exists. Records are authored as part of the GUI loader; their
// order in the registry is the order in which the elements are stacked on the screen.

#include "engine/core/Fields.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"

#include <string>

namespace corvane::game {

class LoadableGUI {
public:
    LoadableGUI() = default;
    LoadableGUI(std::string gui_name, std::string gui_template_path)
        : name(std::move(gui_name)), templatePath(std::move(gui_template_path)) {}

    /// Compared exactly (case counts).
    std::string name;
    /// The authored asset path of the element's template; made into a resource path at each load.
    std::string templatePath;
    /// The live instance, or none. Weak: it reads as none once the instance is destroyed. The
    /// authored registry may point it at an object of the same template that exists from the
    /// start.
    Ref<Object> objInstance;

    /// The same name and template path, without an instance.
    LoadableGUI Clone() const { return LoadableGUI(name, templatePath); }

    /// The instance when it exists and is not about to be destroyed, else nullptr.
    Object* LiveInstance() const;

    void Fields(FieldVisitor& f) {
        f("name", name);
        f("templatePath", templatePath);
        f("objInstance", objInstance);
    }
};

} // namespace corvane::game
