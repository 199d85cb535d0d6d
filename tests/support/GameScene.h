#pragma once
// The content's main scene as the game library alone builds it: without the parts only the
// program has (its heartbeat), whose components the library does not register.

#include "engine/core/Template.h"
#include "engine/runtime/Engine.h"

#include <nlohmann/json.hpp>

namespace corvane::testing {

inline void InstantiateGameScene(Engine& engine) {
    auto [doc, file] = engine.Resources().LoadTemplateNamed(engine.MainScenePath());
    nlohmann::json scene = *doc;
    auto& parts = scene["children"];
    for (auto it = parts.begin(); it != parts.end();)
        it = it->value("name", "") == "Engine Heartbeat" ? parts.erase(it) : it + 1;
    Instantiate(engine.GetScene(), scene, file, nullptr, engine.TemplateIncludes());
}

} // namespace corvane::testing
