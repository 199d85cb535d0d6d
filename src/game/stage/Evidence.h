#pragma once
// The authored description of one thing the player can collect and present: a clue, a spell or a
// character's profile all share these fields. The name is the key that scripts, the game record
// and the libraries use, compared exactly; the display name is only ever shown.

#include "engine/core/Fields.h"

#include <string>

namespace corvane::game {

struct Evidence {
    std::string name;
    std::string displayName;
    /// Asset path of the icon, resolved with the resource path helper before loading.
    std::string iconPath;
    std::string description;

    virtual ~Evidence() = default;

    virtual void Fields(FieldVisitor& f) {
        f("name", name);
        f("displayName", displayName);
        f("iconPath", iconPath);
        f("description", description);
    }
};

} // namespace corvane::game
