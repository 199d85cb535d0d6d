#pragma once
// One entry of the particle list: the name scripts use for a full-screen particle effect and
// the resource path of its template (an object carrying a ParticleEmitter).

#include "engine/core/Fields.h"

#include <string>

namespace corvane::game {

struct ParticleData {
    std::string name;
    std::string templatePath;

    void Fields(FieldVisitor& f) {
        f("name", name);
        f("templatePath", templatePath);
    }
};

} // namespace corvane::game
