/*
 * Finds authored locations by name or by position in an episode's list. The lookups return
 * pointers into the library's own members, so they hold only while the library lives and its lists
 * stay unchanged; code that waits in between should copy the record.
 */
#include "game/stage/LocationLibrary.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/services/Log.h"
#include "game/state/GameStateHandler.h"

namespace corvane::game {

CORVANE_COMPONENT(LocationLibrary);

void LocationLibrary::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("courtroom", courtroom);
    f("debugLocations", debugLocations);
    f("caseOneLocations", caseOneLocations);
    f("caseTwoLocations", caseTwoLocations);
    f("caseThreeLocations", caseThreeLocations);
    f("caseFourLocations", caseFourLocations);
}

void LocationLibrary::OnCreate() {
    instance = this;
}

const std::vector<Location>* LocationLibrary::EpisodeLocations(int episode_num) const {
    switch (episode_num) {
    case 0:
        return &debugLocations;
    case 1:
        return &caseOneLocations;
    case 2:
        return &caseTwoLocations;
    case 3:
        return &caseThreeLocations;
    case 4:
        return &caseFourLocations;
    default:
        return nullptr;
    }
}

const Location* LocationLibrary::GetLocation(std::string_view loc_name, int episode_num) const {
    // Tested before the lists, so a list entry with the same name is never reached.
    if (loc_name == COURTROOM)
        return &courtroom;
    const std::vector<Location>* list = EpisodeLocations(episode_num);
    // Looking up a name in episode 7, for instance, searches the debug list, though the message
    // below still says episode 7.
    if (!list)
        list = &debugLocations;
    for (const Location& location : *list)
        if (location.name == loc_name)
            return &location;
    std::string episode = std::to_string(episode_num);
    // The key joins episode and name, so the same missing name is reported separately for another
    // episode.
    Log::Once("location-missing:" + episode + ":" + std::string(loc_name),
              "episode " + episode + " has no location named \"" + std::string(loc_name) +
                  "\" in the location library (names are compared exactly)");
    return nullptr;
}

const Location* LocationLibrary::GetLocation(std::string_view loc_name) const {
    const GameStateHandler* handler = GameStateHandler::instance.Get();
    return GetLocation(loc_name, handler ? handler->gameState.episodeNum : 0);
}

const Location* LocationLibrary::GetLocation(int loc_index, int episode_num) const {
    const std::vector<Location>* list = EpisodeLocations(episode_num);
    // No debug fallback here: index 0 of episode 7 gives nullptr. An empty list gives nullptr for
    // index 0 too.
    if (!list || loc_index < 0 || loc_index >= int(list->size()))
        return nullptr;
    return &(*list)[size_t(loc_index)];
}

const Location* LocationLibrary::Find(std::string_view loc_name) {
    const LocationLibrary* library = instance.Get();
    // An empty name returns before GetLocation and so logs nothing.
    return library && !loc_name.empty() ? library->GetLocation(loc_name) : nullptr;
}

} // namespace corvane::game
