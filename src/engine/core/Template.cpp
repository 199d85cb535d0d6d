/*
 * Turns a JSON document into a tree of objects and back. Building goes in two passes: Build walks
 * the nodes recursively, creating objects and loading component fields while references are
 * collected, and Resolve binds those references once the whole tree stands. An included template
 * gets a Builder of its own, which finishes both passes before its root joins the including tree.
 * Faults found here throw a ContentError with the file and the JSON pointer of the spot, and only
 * a finished tree is given to the scene.
 */
#include "engine/core/Template.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Scene.h"
#include "engine/services/JsonFile.h"

#include <charconv>
#include <string_view>

namespace corvane {

using nlohmann::json;

namespace {

// A member of a small JSON object: its few keys compared by length first, where the map's own
// lookup compares whole strings on its way down.
const json* Member(const json& object, std::string_view key) {
    // The caller must have checked that `object` is a JSON object, since get_ref throws on any
    // other kind. The result points into it.
    for (const auto& [name, value] : object.get_ref<const json::object_t&>())
        if (name.size() == key.size() && name == key)
            return &value;
    return nullptr;
}

// Builds one document. It borrows `file` and `resolver`, so both must outlive it.
struct Builder {
    const std::string& file;
    const TemplateResolver& resolver;
    std::vector<PendingReference> references;
    int depth = 0; // templates included around this one
    int level = 0; // objects around the one being built, counted through includes
    // The JSON pointer of what is being built, grown and cut back as the build goes down and up
    // the tree; field visitors borrow it rather than each keeping a copy.
    std::string at = {};

    // Extends `at` by one step for as long as it lives.
    struct Step {
        std::string& path;
        size_t mark;
        // At "/children/0", a step to component 2 makes "/children/0/components/2", and the
        // destructor cuts back to the marked length. Steps must therefore end in the reverse of
        // the order they began, which block scope ensures.
        Step(std::string& at, std::string_view list, size_t index) : path(at), mark(at.size()) {
            path += list;
            char digits[24];
            auto end = std::to_chars(digits, digits + sizeof digits, index).ptr;
            path.append(digits, end);
        }
        ~Step() { path.resize(mark); }
    };

    // Building recurses once per level, and so do the scene's walks over the finished tree.
    static constexpr int MAX_LEVELS = 256;

    [[noreturn]] void Fail(const std::string& pointer, const std::string& message) {
        throw ContentError(file, pointer.empty() ? "/" : pointer, message);
    }

    std::unique_ptr<Object> Build(const json& node) {
        // `ptr` is the same string as `at`, so it names this node only while no Step made below is
        // alive.
        const std::string& ptr = at;
        if (!node.is_object())
            Fail(ptr, "expected an object");
        // The root has level 0, so 256 nested objects pass and the 257th fails before the
        // recursion goes further.
        if (level >= MAX_LEVELS)
            Fail(ptr, "objects nest deeper than " + std::to_string(MAX_LEVELS) + " levels");
        // A guard object, so that the count also drops back when an exception leaves Build.
        struct Level {
            int& level;
            explicit Level(int& l) : level(l) { ++level; }
            ~Level() { --level; }
        } inside{level};
        const json* named = nullptr;
        const json* included = nullptr;
        const json* components = nullptr;
        const json* children = nullptr;
        // The name and template are needed before the object can be made, whatever order the keys
        // come in, so this pass only notes where the values are.
        for (auto& [keyText, value] : node.get_ref<const json::object_t&>()) {
            const std::string_view key = keyText;
            if (key == "name")
                named = &value;
            else if (key == "template")
                included = &value;
            else if (key == "components")
                components = &value;
            else if (key == "children")
                children = &value;
        }
        std::string name = "Object";
        if (named) {
            if (!named->is_string())
                Fail(ptr + "/name", "expected a string");
            name = named->get_ref<const std::string&>();
        }
        std::unique_ptr<Object> object;
        if (included) {
            object = Include(*included, ptr + "/template");
            // Without a name beside the include, the object keeps the one its template gave it.
            if (named)
                object->SetName(std::move(name));
            if (components)
                Fail(ptr + "/components", "an object made from a template takes its components "
                                          "from it; add them to that template instead");
        } else {
            object = std::make_unique<Object>(std::move(name));
        }

        for (auto& [keyText, value] : node.get_ref<const json::object_t&>()) {
            const std::string_view key = keyText;
            if (key == "name" || key == "components" || key == "children" || key == "template")
                continue;
            if (key == "active") {
                if (!value.is_boolean())
                    Fail(ptr + "/" + keyText, "expected a boolean");
                object->SetActiveFlag(value.get<bool>());
            } else if (key == "position") {
                FieldVisitor(node, file, ptr, object.get(), &references,
                             FieldVisitor::Borrowing{})("position", object->localPosition);
            } else if (key == "scale") {
                FieldVisitor(node, file, ptr, object.get(), &references,
                             FieldVisitor::Borrowing{})("scale", object->localScale);
            } else {
                Fail(ptr + "/" + keyText, "unknown key '" + keyText +
                                              "' (an object has name, active, "
                                              "position, scale, components, children or template)");
            }
        }

        if (const json* it = components) {
            if (!it->is_array())
                Fail(ptr + "/components", "expected a list");
            for (size_t i = 0; i < it->size(); ++i) {
                const json& entry = (*it)[i];
                Step step(at, "/components/", i);
                if (!entry.is_object())
                    Fail(at, "expected an object");
                const json* type = Member(entry, "type");
                if (!type || !type->is_string())
                    Fail(at, "a component needs a \"type\" naming its kind");
                const std::string& typeName = type->get_ref<const std::string&>();
                auto component = ComponentRegistry::Create(typeName);
                if (!component)
                    Fail(at + "/type", "unknown component type '" + typeName + "'");
                // The component has no object until Attach below, so the visitor is handed the
                // object that paths in its fields start from.
                FieldVisitor fields(entry, file, at, object.get(), &references,
                                    FieldVisitor::Borrowing{});
                fields.Ignore("type");
                if (const json* en = Member(entry, "enabled")) {
                    fields.Ignore("enabled");
                    if (!en->is_boolean())
                        Fail(at + "/enabled", "expected a boolean");
                    component->SetEnabledFlag(en->get<bool>());
                }
                component->Fields(fields);
                fields.Finish();
                object->Attach(std::move(component));
            }
        }

        if (const json* it = children) {
            if (!it->is_array())
                Fail(ptr + "/children", "expected a list");
            for (size_t i = 0; i < it->size(); ++i) {
                Step step(at, "/children/", i);
                object->AdoptChild(Build((*it)[i]));
            }
        }
        return object;
    }

    std::unique_ptr<Object> Include(const json& value, const std::string& ptr) {
        if (!value.is_string() || value.get<std::string>().empty())
            Fail(ptr, "expected the resource path of a template");
        if (!resolver)
            Fail(ptr, "templates cannot be included here");
        // The outermost Builder has depth 0, so includes may nest 16 deep and the next is refused.
        // MAX_LEVELS alone would not stop a template whose root includes itself, because the level
        // does not grow there.
        if (depth >= 16)
            Fail(ptr, "templates include each other too deeply (a template that includes itself?)");
        IncludedTemplate included;
        // Only a failure to find or load the template is reported at the including spot; faults
        // inside it are thrown by the inner Builder under the included file's name.
        try {
            included = resolver(value.get<std::string>());
        } catch (const ContentError& e) {
            Fail(ptr, "cannot include '" + value.get<std::string>() + "': " + e.what());
        }
        // The including object and the included root are one object, which Level has already
        // counted, hence level - 1: for an object at level 3 the count stands at 4 here, and the
        // inner build starts at 3 again. `at` starts empty because pointers count from the
        // included document's root.
        Builder inner{included.file, resolver, {}, depth + 1, level - 1};
        auto root = inner.Build(*included.doc);
        // Resolved while the tree still stands alone, so a leading '/' means the included
        // template's root and its paths cannot reach into the including tree.
        inner.Resolve(root.get());
        return root;
    }

    void Resolve(Object* root) {
        for (auto& ref : references) {
            std::string_view path = ref.path;
            Object* target = nullptr;
            // "/Frame/Name" is looked up as "Frame/Name" from the root; other paths start at the
            // reference's own object. The empty test comes first because front() needs a
            // character.
            if (!path.empty() && path.front() == '/')
                target = root->Find(path.substr(1));
            else
                target = ref.origin->Find(path);
            if (!target)
                Fail(ref.pointer, "reference '" + ref.path + "' names no object in the template");
            if (!ref.bind(target))
                Fail(ref.pointer,
                     "reference '" + ref.path + "' names an object without a " + ref.wanted);
        }
    }
};

} // namespace

std::unique_ptr<Object> BuildTemplate(const json& doc, const std::string& file,
                                      const TemplateResolver& resolver) {
    Builder builder{file, resolver, {}};
    auto root = builder.Build(doc);
    builder.Resolve(root.get());
    return root;
}

Object* Instantiate(Scene& scene, const json& doc, const std::string& file, Object* parent,
                    const TemplateResolver& resolver) {
    // The tree is complete before Adopt is entered, so an exception from building never touches
    // the scene.
    return scene.Adopt(BuildTemplate(doc, file, resolver), parent);
}

// Writes the keys Build reads, leaving out active, enabled and scale at their defaults and empty
// lists. No "template" key is written, so included trees come out in full.
json DumpTemplate(const Object& root) {
    json out = json::object();
    out["name"] = root.Name();
    if (!root.ActiveSelf())
        out["active"] = false;
    out["position"] = {root.localPosition.x, root.localPosition.y, root.localPosition.z};
    if (root.localScale != Vec3{1, 1, 1})
        out["scale"] = {root.localScale.x, root.localScale.y, root.localScale.z};
    json components = json::array();
    for (auto& c : root.Components()) {
        json entry = json::object();
        entry["type"] = c->TypeName().empty() ? ReadableTypeName(typeid(*c).name()) : c->TypeName();
        if (!c->Enabled())
            entry["enabled"] = false;
        // Here Fields runs in the other direction: the visitor puts the declared values into
        // `entry`.
        FieldVisitor fields(entry, const_cast<Object*>(&root));
        c->Fields(fields);
        components.push_back(std::move(entry));
    }
    if (!components.empty())
        out["components"] = std::move(components);
    json children = json::array();
    for (auto& child : root.Children())
        children.push_back(DumpTemplate(*child));
    if (!children.empty())
        out["children"] = std::move(children);
    return out;
}

} // namespace corvane
