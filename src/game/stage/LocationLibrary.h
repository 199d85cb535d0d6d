#pragma once
// The authored locations, one list per episode, and the courtroom that every trial shows. Episode
// numbers 1 to 4 have a list each; episode 0 is the debug episode, whose list also answers
// lookups by name for any other number. One library lives in the scene (`instance`), as long as
// the scene; the demo authors it as the template "Libraries/Locations".

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/stage/Location.h"

#include <string>
#include <string_view>
#include <vector>

namespace corvane::game {

class LocationLibrary : public Component {
public:
    static inline Ref<LocationLibrary> instance;

    /// The name that finds `courtroom` in every episode.
    static constexpr const char* COURTROOM = "Courtroom";

    /// Authored: the courtroom location, shown for every trial.
    Location courtroom;
    /// Authored: the locations of episode 0 (the debug episode) and of episodes 1 to 4.
    std::vector<Location> debugLocations;
    std::vector<Location> caseOneLocations;
    std::vector<Location> caseTwoLocations;
    std::vector<Location> caseThreeLocations;
    std::vector<Location> caseFourLocations;

    void Fields(FieldVisitor& f) override;

    /// The location named `loc_name` (exactly) in episode `episode_num`: "Courtroom" gives the
    /// courtroom in any episode; episodes 1 to 4 search their own list, any other number the
    /// debug list; the first match wins.
    /// \returns nullptr when the episode has no such location (logged once per name and episode).
    const Location* GetLocation(std::string_view loc_name, int episode_num) const;
    /// GetLocation for the episode of the live game record (episode 0 without a record).
    const Location* GetLocation(std::string_view loc_name) const;
    /// The entry at `loc_index` of episode `episode_num`'s list (0 debug, 1 to 4 the cases).
    /// \returns nullptr for any other episode number or an index outside the list.
    const Location* GetLocation(int loc_index, int episode_num) const;

    /// The list of episode `episode_num` (0 to 4), or nullptr for any other number.
    const std::vector<Location>* EpisodeLocations(int episode_num) const;

    /// The library's lookup by name for the live record's episode, or nullptr when there is no
    /// library in the scene, the name is blank or the location is not found.
    static const Location* Find(std::string_view loc_name);

protected:
    void OnCreate() override;
};

} // namespace corvane::game
