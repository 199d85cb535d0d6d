/*
 * Keeps component factories by name and stamps each component it builds with the name it was asked
 * for.
 */
#include "engine/core/ComponentRegistry.h"

namespace corvane {

std::map<std::string, ComponentRegistry::Factory>& ComponentRegistry::Table() {
    // Built on first use, so registrations made during static initialisation find it ready in
    // whatever order source files initialise.
    static std::map<std::string, Factory> table;
    return table;
}

void ComponentRegistry::Add(const std::string& name, Factory factory) {
    // Adding a name again replaces its factory.
    Table()[name] = std::move(factory);
}

std::unique_ptr<Component> ComponentRegistry::Create(const std::string& name) {
    auto it = Table().find(name);
    if (it == Table().end())
        return nullptr;
    auto component = it->second();
    component->typeName_ = name;
    return component;
}

bool ComponentRegistry::Has(const std::string& name) {
    return Table().count(name) != 0;
}

std::vector<std::string> ComponentRegistry::Names() {
    std::vector<std::string> names;
    for (auto& [name, factory] : Table())
        names.push_back(name);
    return names;
}

} // namespace corvane
