#pragma once
// Templates: authored JSON trees of objects with their components and fields. One object reads
//
//     { "name": "Panel", "active": true, "position": [0, 0, 0], "scale": [1, 1, 1],
//       "components": [ { "type": "Image", "enabled": true, "colour": [1, 1, 1, 1] } ],
//       "children": [ ... ] }
//
// where every key but "name" is optional. An object may instead take its whole tree from another
// template: { "template": "GUI/GUI Root", "name": "GUI", "active": true, "position": [...] } builds
// that template (its references resolved inside it) with the given name, flag and position, and
// any "children" listed beside it are added after its own. References to objects or components in
// fields are paths from the component's object ("Frame/Name", "../Sibling") or, with a leading '/',
// from the template's root ("/Frame/Name"). A template is built off-scene and only joins the scene
// once every field has loaded and every reference resolved, so a faulty template leaves nothing
// behind.

#include "engine/core/Object.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>

namespace corvane {

class Scene;

/// Builds the object tree of `doc` off-scene. `file` names the template in errors.
/// Throws ContentError (file and JSON pointer) for an unknown component type, an unknown or
/// wrongly typed field, a reference that does not resolve, or a malformed object.
/// Finds an included template by resource path: its document and the name errors give it.
struct IncludedTemplate {
    std::shared_ptr<const nlohmann::json> doc;
    std::string file;
};
using TemplateResolver = std::function<IncludedTemplate(const std::string& resourcePath)>;

std::unique_ptr<Object> BuildTemplate(const nlohmann::json& doc, const std::string& file,
                                      const TemplateResolver& resolver = {});

/// Builds `doc` and adds it to `scene` under `parent` (nullptr: as a root); created and enabled
/// hooks run on return. Throws as BuildTemplate, in which case the scene is unchanged.
Object* Instantiate(Scene& scene, const nlohmann::json& doc, const std::string& file,
                    Object* parent = nullptr, const TemplateResolver& resolver = {});

/// The template text of an object tree as it stands now: every declared field with its value.
nlohmann::json DumpTemplate(const Object& root);

} // namespace corvane
