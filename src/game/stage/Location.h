#pragma once
// One authored location: where the investigation can take place. Scripts and saves know it by
// `name` (compared exactly); the player only ever sees `displayName`. The background, the
// examination map and the occupant are what the location display shows when it is entered;
// scripts can replace the occupant and the background for the rest of a playthrough through the
// game record, never by changing this record.

#include "engine/core/Fields.h"

#include <string>

namespace corvane::game {

struct Location {
    /// The key used by scripts and saves; case counts.
    std::string name;
    /// The name shown to the player (move menu, save slots).
    std::string displayName;
    /// Asset path of the background sprite.
    std::string backgroundPath;
    /// Asset path of the examination map's template; blank when the location has none.
    std::string examinationMap;
    /// Name of the screen particle effect played while the location is shown; blank for none.
    std::string particle;
    /// Character name of the authored occupant; blank for none.
    std::string occupant;
    /// The occupant's emotion.
    std::string occupantEmotion;

    void Fields(FieldVisitor& f) {
        f("name", name);
        f("displayName", displayName);
        f("backgroundPath", backgroundPath);
        f("examinationMap", examinationMap);
        f("particle", particle);
        f("occupant", occupant);
        f("occupantEmotion", occupantEmotion);
    }
};

} // namespace corvane::game
