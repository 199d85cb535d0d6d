#pragma once
// Maps the type names used in templates ("Image", "Text") to component factories.
// A component registers itself once in its source file:
//
//     CORVANE_COMPONENT(Image);
//
// Libraries holding components are linked whole so that every registration runs.

#include "engine/core/Component.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace corvane {

class ComponentRegistry {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;

    template <class T> static bool Register(const std::string& name) {
        Add(name, [] { return std::unique_ptr<Component>(new T()); });
        return true;
    }
    static void Add(const std::string& name, Factory factory);

    /// A new component of the named type with its type name set, or nullptr when unknown.
    static std::unique_ptr<Component> Create(const std::string& name);
    static bool Has(const std::string& name);
    static std::vector<std::string> Names();

private:
    static std::map<std::string, Factory>& Table();
};

} // namespace corvane

#define CORVANE_COMPONENT_NAMED(Type, Name)                                                        \
    [[maybe_unused]] static const bool corvaneRegistered_##Type =                                  \
        ::corvane::ComponentRegistry::Register<Type>(Name)
#define CORVANE_COMPONENT(Type) CORVANE_COMPONENT_NAMED(Type, #Type)
