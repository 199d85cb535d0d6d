#pragma once
// Shows one location at a time: its background over the whole screen, its occupant through the
// portrait handler, its particle effect, and, while the player examines it, its examination map.
// It can also cover the background with a full-screen scene picture. Scripts replace a
// location's occupant ("SetOccupant") and background ("OverrideLocBack") through the live game
// record, so the replacements are saved; this display only reads them when a location is shown.
//
// One display lives in the scene (`instance`), as long as the scene. After the first location
// has been loaded it always shows one; the restore sequence rebuilds it from the record.

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"
#include "game/stage/Location.h"

#include <string>

namespace corvane {
class Image;
class Object;
} // namespace corvane

namespace corvane::game {

class ExaminationMap;

class LocationDisplay : public Component {
public:
    static inline Ref<LocationDisplay> instance;

    /// Authored: the full-screen background; it also shows scene pictures.
    Ref<Image> background;
    /// The location shown (an empty record before the first load).
    Location currentLocation;
    /// The examination map shown, or none.
    Ref<ExaminationMap> currentMap;
    /// Authored: where examination maps are created; the display's own object when left empty.
    Ref<Object> trans;

    void Fields(FieldVisitor& f) override;

    /// Shows `loc` at once: hides an open move menu, records the location in the game record,
    /// plays its particle effect, sets its background (the override when there is one) and loads
    /// its occupant. `faded` only tells the transcript whether the change was faded.
    void LoadLocation(const Location& loc, bool faded = false);
    /// Loads the occupant that `loc_name` (blank: the current location) should show: its
    /// override's occupant when it has one with a name, else the authored occupant. Nothing
    /// happens without an occupant, or when that character's portrait is already the current
    /// one.
    static void LoadProperOccupant(std::string loc_name = "");
    /// Creates the current location's examination map under `trans` and makes it the option
    /// view of the next options. A location without a map template is logged once and shows
    /// none.
    void LoadExaminationMap();
    /// Turns the background opaque black until the next location or scene picture is shown.
    void BlackScreen();

    /// The name of the location shown; before the display has shown one, the live record's
    /// location (where a new game or a save says the player is).
    static std::string CurrentLocationName();
    /// The background a location shows: the record's override of it, else its own.
    static std::string BackgroundPathOf(const Location& loc);

    /// Leaves an examination: when a map is shown, loads the current location's occupant again
    /// and destroys the map; otherwise nothing.
    static void EndExamine();
    /// Shows the scene picture at `path` over the location (the occupant leaves), fading through
    /// black when `fade`; ends one frame after the picture is shown.
    static Sequence LoadCG(std::string path, bool fade);

    /// Rebuilds the stage's location from the live record, as loading a game does: the record's
    /// location (its episode's first location when the record names none) is shown, then its
    /// scene picture without fading when it has one. Ends when the picture is up.
    static Sequence RestoreFromRecord();

    // Script commands and functions.
    /// Changes location, through black when `fade`, and holds the script until it is done.
    /// A name that the episode lacks changes nothing (it is logged once).
    static Sequence YarnLoadLocation(std::string loc_name, bool fade);
    /// Sets the occupant override of the current location; the occupant shown now stays.
    static void YarnSetOccupant(std::string character, std::string emotion);
    /// Whether the current location has an occupant (by override or authored).
    static bool OccupantExists();
    /// Unloads the occupant, hides the dialogue and shows the examination map.
    static Sequence YarnExamine();
    static void YarnEndExamine();
    /// Opens the move menu and makes it the option view of the next options.
    static void YarnMove();
    static Sequence YarnLoadCG(std::string path, bool fade);
    /// Returns to the location's background (its occupant is not brought back).
    static Sequence YarnUnloadCG(bool fade);

protected:
    void OnCreate() override;

private:
    Object* MapParent();
    /// The root of the examination map's template instance.
    Ref<Object> mapInstance_;
};

} // namespace corvane::game
