/*
 * Drives what the stage shows, with the live game record as the lasting state and the display in
 * `instance` as its picture. YarnLoadLocation and RestoreFromRecord both end up in LoadLocation,
 * which writes the location to the record and then sets particle, background and occupant. Scene
 * pictures take over the same background image, and their path is kept in the record until a
 * script changes location or unloads the picture. An examination swaps the portrait for a map, and
 * EndExamine swaps them back. The sequences fetch `instance` again after a wait, because the scene
 * may have changed meanwhile.
 */
#include "game/stage/LocationDisplay.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Scene.h"
#include "engine/gui/Image.h"
#include "engine/runtime/Engine.h"
#include "engine/services/ContentError.h"
#include "engine/services/Log.h"
#include "game/GameEvents.h"
#include "game/dialogue/Axiom.h"
#include "game/dialogue/DialogueGUI.h"
#include "game/dialogue/ScriptBindings.h"
#include "game/dialogue/YarnOptionViewGUI.h"
#include "game/effects/FadeModule.h"
#include "game/effects/ScreenParticleLoader.h"
#include "game/gui/GUIElementInstance.h"
#include "game/gui/GUILoader.h"
#include "game/gui/MoveToLocationGUI.h"
#include "game/stage/CharacterPortrait.h"
#include "game/stage/ExaminationMap.h"
#include "game/stage/LocationLibrary.h"
#include "game/stage/LocationSprite.h"
#include "game/stage/PortraitHandler.h"
#include "game/state/GameStateHandler.h"
#include "game/trial/GUIBar.h"
#include "game/trial/PsychologicalProfile.h"

#include <algorithm>
#include <cctype>

namespace corvane::game {

CORVANE_COMPONENT(LocationDisplay);

CORVANE_SCRIPT_COMMAND("LoadLocation", LocationDisplay::YarnLoadLocation);
CORVANE_SCRIPT_COMMAND("SetOccupant", LocationDisplay::YarnSetOccupant);
CORVANE_SCRIPT_FUNCTION("occupantExists", LocationDisplay::OccupantExists);
CORVANE_SCRIPT_COMMAND("Examine", LocationDisplay::YarnExamine);
CORVANE_SCRIPT_COMMAND("EndExamine", LocationDisplay::YarnEndExamine);
CORVANE_SCRIPT_COMMAND("Move", LocationDisplay::YarnMove);
CORVANE_SCRIPT_COMMAND("LoadCG", LocationDisplay::YarnLoadCG);
CORVANE_SCRIPT_COMMAND("UnloadCG", LocationDisplay::YarnUnloadCG);

namespace {

// Every transition of the display goes through black in half a second.
constexpr float TRANSITION_SPEED = FadeModule::DEFAULT_FADE_SPEED;
// How long a faded location change stays black once the new location is in place.
constexpr double SETTLE_SECONDS = 0.5;

// Without a fader the sequence ends at once, so callers go on with the change unfaded.
Sequence FadeScreen(float target_alpha) {
    if (ScreenFader* fader = ScreenFader::instance.Get())
        co_await fader->Fade(target_alpha, Colour::Black(), TRANSITION_SPEED);
}

// A missing fader reads as a clear screen. In YarnLoadLocation the value 0 asks for a fade out,
// which then does nothing, and skips the fade in at the end.
float ScreenAlpha() {
    const ScreenFader* fader = ScreenFader::instance.Get();
    return fader ? fader->GetAlpha() : 0.0f;
}

// Empty text is blank too, since all_of holds for an empty range. Taking the character as unsigned
// char keeps isspace defined for bytes above 127, as in UTF-8 names.
bool IsBlank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
}

// A location's effect replaces whatever the last one left running. A broken effect template
// must not stop the location change: it is reported and the location shows without it.
void PlayParticle(const Location& loc) {
    ScreenParticleLoader* particles = ScreenParticleLoader::instance.Get();
    if (!particles)
        return;
    // Stopping comes before the blank test, so that a location without an effect still ends the
    // previous one's.
    particles->StopAll();
    if (IsBlank(loc.particle))
        return;
    try {
        particles->Play(loc.particle);
    } catch (const ContentError& error) {
        std::string message =
            "the particle effect of location \"" + loc.name + "\" does not play: " + error.what();
        // The event follows the result of Log::Once, whose key holds the location's name, so the
        // report is tied to the location and not to each visit.
        if (Log::Once("location-particle:" + loc.name, message, Log::Level::Error))
            GameEvents::Emit("error", {{"message", message}});
    }
}

// A portrait that is still referenced but already destroyed counts as none, so callers can use a
// non-null result directly.
CharacterPortrait* CurrentPortrait() {
    PortraitHandler* handler = PortraitHandler::instance.Get();
    CharacterPortrait* portrait = handler ? handler->currentChar.Get() : nullptr;
    return portrait && !portrait->IsDestroyed() ? portrait : nullptr;
}

} // namespace

void LocationDisplay::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("background", background);
    f("trans", trans);
}

void LocationDisplay::OnCreate() {
    instance = this;
}

Object* LocationDisplay::MapParent() {
    Object* authored = trans.Get();
    return authored ? authored : GetObject();
}

std::string LocationDisplay::BackgroundPathOf(const Location& loc) {
    const GameState* state = GameStateHandler::LiveOrNone();
    std::string overridden = state ? state->GetOverriddenLocationBack(loc.name) : "";
    return overridden.empty() ? loc.backgroundPath : overridden;
}

namespace {

// The psychological profile belongs to one location: it is on screen exactly there.
void ShowPsychProfileAt(const std::string& loc_name, const GameState& state) {
    PsychologicalProfile* shown = PsychologicalProfile::Live();
    if (shown && loc_name != state.psychLocation) {
        GUIElementInstance::DestroyElement(shown);
        return;
    }
    GUILoader* loader = GUILoader::instance.Get();
    // The test for an empty psychLocation matters when the location's name is empty as well: the
    // two would compare equal and bring up a profile that belongs nowhere.
    if (shown || !loader || state.psychLocation.empty() || loc_name != state.psychLocation)
        return;
    auto* profile = loader->LoadGUIElement<PsychologicalProfile>(GUILoader::PSYCH_PROFILE);
    if (!profile)
        return;
    PsychologicalProfile::instance = profile;
    // The profile element is created anew on arrival, so its bar is filled from the record, which
    // keeps the value while the player is elsewhere.
    if (GUIBar* bar = profile->progressBar.Get())
        bar->SetFill(float(state.psychValue), float(state.psychMax));
}

} // namespace

void LocationDisplay::LoadLocation(const Location& given, bool faded) {
    const Location loc = given; // `given` may be currentLocation itself
    GameState* state = GameStateHandler::LiveOrNone();
    // Arriving anywhere clears the flag. RestoreFromRecord, which is no arrival, saves it before
    // this call and puts it back afterwards.
    if (state)
        state->autoLocInit = false;
    if (MoveToLocationGUI* menu = MoveToLocationGUI::instance.Get(); menu && !menu->IsDestroyed())
        MoveToLocationGUI::StartHiding(*menu);

    // The display and the record are updated before anything is shown, because the lookups below,
    // such as the background override and the occupant, go by the location's name and the record.
    currentLocation = loc;
    if (state) {
        state->location = loc.name;
        ShowPsychProfileAt(loc.name, *state);
    }

    PlayParticle(loc);

    if (Image* image = background.Get()) {
        // White undoes the black that BlackScreen may have left on the image; without it the new
        // background would stay dark.
        image->SetColour(Colour::White());
        image->SetSprite(LocationSprite(BackgroundPathOf(loc),
                                        "the background of location \"" + loc.name + "\""));
        // What the script was read to show next is shown; nothing else is expected now.
        image->SetUpcomingSprites({});
    }
    GameEvents::Emit("location", {{"name", loc.name}, {"fade", faded}});
    // The occupant is looked up by name in the library, not taken from `loc`. A location that the
    // library lacks therefore gets an occupant only through an override.
    LoadProperOccupant(loc.name);
}

void LocationDisplay::LoadProperOccupant(std::string loc_name) {
    if (loc_name.empty())
        loc_name = CurrentLocationName();
    const Location* loc = LocationLibrary::Find(loc_name);
    const GameState* state = GameStateHandler::LiveOrNone();

    std::string occupant;
    std::string emotion;
    auto [overridden, overriddenEmotion] =
        state ? state->GetOccupantOverride(loc_name) : std::pair<std::string, std::string>{};
    // Name and emotion come from the same source. An override with a name but no emotion loads
    // with an empty emotion, not with the authored occupant's; an override without a name counts
    // as none.
    if (!overridden.empty()) {
        occupant = overridden;
        emotion = overriddenEmotion;
    } else if (loc && !loc->occupant.empty()) {
        occupant = loc->occupant;
        emotion = loc->occupantEmotion;
    }
    if (occupant.empty())
        return;

    PortraitHandler* handler = PortraitHandler::instance.Get();
    if (!handler)
        return;
    // The name alone is not enough: YarnExamine resets the handler's portrait but leaves
    // currentCharName, so the same character must load again afterwards. A differing emotion does
    // not cause a reload while the portrait is there.
    if (CurrentPortrait() && handler->currentCharName == occupant)
        return;
    handler->LoadCharacter(occupant, emotion);
}

void LocationDisplay::LoadExaminationMap() {
    if (currentLocation.examinationMap.empty()) {
        Log::Once("location-no-map:" + currentLocation.name,
                  "location \"" + currentLocation.name +
                      "\" has no examination map (its examinationMap is blank); none is shown");
        return;
    }
    Engine* engine = Engine::Instance();
    if (!engine)
        return;
    Object* created = nullptr;
    try {
        created = engine->InstantiateTemplate(
            Axiom::ParseResourcePath(currentLocation.examinationMap), MapParent());
    } catch (const ContentError& error) {
        std::string message = "the examination map of location \"" + currentLocation.name +
                              "\" does not load: " + error.what();
        if (Log::Once("location-map:" + currentLocation.name, message, Log::Level::Error))
            GameEvents::Emit("error", {{"message", message}});
        return;
    }
    // Both references are kept because the ExaminationMap may sit on a child of the template:
    // currentMap tells whether an examination is on, while mapInstance_ is the root that
    // EndExamine destroys.
    mapInstance_.Reset(created);
    ExaminationMap* map = created->GetComponentInChildren<ExaminationMap>(true);
    currentMap.Reset(map);
    if (!map) {
        Log::Once("location-map-type:" + currentLocation.name,
                  "the examination map template of location \"" + currentLocation.name +
                      "\" has no ExaminationMap component");
        return;
    }
    if (OptionHandler* options = OptionHandler::instance.Get())
        options->activeOptionView.Reset(map);
}

void LocationDisplay::BlackScreen() {
    if (Image* image = background.Get())
        image->SetColour(Colour::Black());
}

void LocationDisplay::EndExamine() {
    LocationDisplay* display = instance.Get();
    if (!display || !display->currentMap)
        return;
    // The name is passed explicitly, and the occupant returns before the map goes. It loads anew
    // if YarnExamine has reset the handler's current portrait.
    LoadProperOccupant(display->currentLocation.name);
    if (Object* map = display->mapInstance_.Get())
        Object::Destroy(map);
    else if (ExaminationMap* shown = display->currentMap.Get())
        Object::Destroy(shown->GetObject());
    // YarnExamine creates a map only when currentMap is empty, so clearing the references lets the
    // next examination build a new one.
    display->mapInstance_.Reset();
    display->currentMap.Reset();
    GameEvents::Emit("examine-end", {{"location", display->currentLocation.name}});
}

Sequence LocationDisplay::YarnLoadLocation(std::string loc_name, bool fade) {
    if (!instance) {
        Log::Once("location-no-display", "LoadLocation: the scene has no location display");
        co_return;
    }
    if (!LocationLibrary::instance) {
        Log::Once("location-no-library", "LoadLocation: the scene has no location library");
        co_return;
    }
    const Location* found = LocationLibrary::Find(loc_name);
    if (!found)
        co_return; // the library has logged the name
    // The sequence waits several times before it uses the location, so it keeps a copy instead of
    // a pointer into the library's list.
    const Location loc = *found;

    // Forgetting the scene picture here keeps a later restore from laying it over the new
    // location. LoadLocation leaves the field alone, which RestoreFromRecord relies on.
    if (GameState* state = GameStateHandler::LiveOrNone())
        state->loadedCG = "";
    if (DialogueGUI* box = DialogueGUI::instance.Get())
        box->SetAlpha(0);
    // A script may already have darkened the screen. At an alpha of 0.5 or more the fade out is
    // skipped, so a screen at 1 goes straight on to the change.
    if (fade && ScreenAlpha() < 0.5f)
        co_await FadeScreen(1);
    // The old occupant is gone before LoadLocation brings in the next one; the wait keeps the two
    // from overlapping.
    if (CharacterPortrait* portrait = CurrentPortrait())
        co_await portrait->UnloadCharacter();

    if (LocationDisplay* display = instance.Get())
        display->LoadLocation(loc, fade);
    if (!fade)
        co_return;

    // Time is summed from the scene's frame lengths, so frames of 0.25 s end the wait after two. A
    // frame without a current scene adds nothing.
    double waited = 0;
    // The frame lengths are floats: a little slack keeps 30 frames of 1/60 s at half a second.
    while (waited + 1e-6 < SETTLE_SECONDS) {
        co_await WaitFrame();
        Scene* scene = Scene::Current();
        waited += scene ? scene->DeltaTime() : 0.0;
    }
    // The screen may have been cleared during the wait, in which case there is nothing left to
    // fade in.
    if (ScreenAlpha() > 0.5f)
        co_await FadeScreen(0);
}

std::string LocationDisplay::CurrentLocationName() {
    const LocationDisplay* display = instance.Get();
    if (display && !display->currentLocation.name.empty())
        return display->currentLocation.name;
    const GameState* state = GameStateHandler::LiveOrNone();
    return state ? state->location : "";
}

// Only the record changes here. The new occupant appears the next time LoadProperOccupant runs for
// this location, for example through LoadLocation or EndExamine.
void LocationDisplay::YarnSetOccupant(std::string character, std::string emotion) {
    if (GameState* state = GameStateHandler::LiveOrNone())
        state->OverrideOccupant(CurrentLocationName(), character, emotion);
}

bool LocationDisplay::OccupantExists() {
    const std::string name = CurrentLocationName();
    // Follows the same order as LoadProperOccupant: an override with a name decides first, then
    // the authored occupant, so the answer matches what would be loaded.
    if (const GameState* state = GameStateHandler::LiveOrNone();
        state && !state->GetOccupantOverride(name).first.empty())
        return true;
    const Location* loc = LocationLibrary::Find(name);
    return loc && !loc->occupant.empty();
}

Sequence LocationDisplay::YarnExamine() {
    if (CharacterPortrait* portrait = CurrentPortrait()) {
        // The portrait fades out by itself while the map is already up.
        portrait->StartSequence(portrait->UnloadCharacter());
        // Resetting the reference at once, without waiting for the fade, makes CurrentPortrait
        // return none, so that EndExamine loads the occupant again even if it is the same
        // character.
        if (PortraitHandler* handler = PortraitHandler::instance.Get())
            handler->currentChar.Reset();
    }
    Axiom::SetDialogueActive(false, false);
    if (LocationDisplay* display = instance.Get()) {
        // A map that is still up is kept, so a second Examine does not stack another one on top.
        if (!display->currentMap)
            display->LoadExaminationMap();
        GameEvents::Emit("examine", {{"location", display->currentLocation.name}});
    }
    co_await WaitSeconds(0.5);
}

void LocationDisplay::YarnEndExamine() {
    EndExamine();
}

void LocationDisplay::YarnMove() {
    GUILoader* loader = GUILoader::instance.Get();
    if (!loader) {
        Log::Once("location-move-no-loader", "Move: the scene has no GUI loader");
        return;
    }
    auto* menu = loader->LoadGUIElement<MoveToLocationGUI>(GUILoader::MOVE_LOCATION);
    if (!menu) {
        Log::Once("location-move-no-menu",
                  "Move: the \"Move\" GUI element has no MoveToLocationGUI component");
        return;
    }
    if (OptionHandler* options = OptionHandler::instance.Get())
        options->activeOptionView.Reset(menu);
}

Sequence LocationDisplay::LoadCG(std::string path, bool fade) {
    // The path is recorded before the fade, so a record saved while the screen darkens already
    // names the picture.
    if (GameState* state = GameStateHandler::LiveOrNone())
        state->loadedCG = path;
    if (fade) {
        Axiom::SetDialogueActive(false, false);
        co_await FadeScreen(1);
    }
    // Unlike the location change, this does not wait for the portrait to unload; with `fade` the
    // black screen covers its removal.
    if (CharacterPortrait* portrait = CurrentPortrait())
        portrait->DestroyCharacter();
    if (LocationDisplay* display = instance.Get())
        if (Image* image = display->background.Get()) {
            image->SetColour(Colour::White());
            image->SetSprite(LocationSprite(path, "a scene picture"));
        }
    GameEvents::Emit("cg", {{"path", path}});
    if (fade)
        co_await FadeScreen(0);
    co_await WaitFrame();
}

Sequence LocationDisplay::RestoreFromRecord() {
    GameState* state = GameStateHandler::LiveOrNone();
    const LocationLibrary* library = LocationLibrary::instance.Get();
    LocationDisplay* display = instance.Get();
    if (!state || !library || !display)
        co_return;
    const Location* loc = nullptr;
    // A record that names no location, as with an empty or all-space field, starts at entry 0 of
    // its episode's list.
    if (IsBlank(state->location))
        loc = library->GetLocation(0, state->episodeNum);
    else
        loc = library->GetLocation(state->location, state->episodeNum);
    if (loc) {
        // Showing the saved location again is no arrival there: the automated walk's place in
        // this location's hub was saved with the record and goes on from where it was.
        const bool walkBegun = state->autoLocInit;
        display->LoadLocation(*loc);
        state->autoLocInit = walkBegun;
    } else
        Log::Once("location-restore:" + state->location,
                  "the saved location \"" + state->location + "\" is not in episode " +
                      std::to_string(state->episodeNum) + "; the stage keeps what it shows");
    // The picture must come after the location, since LoadLocation sets the same background image
    // and would replace it. LoadCG also removes the portrait that LoadLocation has just brought
    // in.
    if (!state->loadedCG.empty())
        co_await LoadCG(state->loadedCG, false);
}

Sequence LocationDisplay::YarnLoadCG(std::string path, bool fade) {
    return LoadCG(std::move(path), fade);
}

Sequence LocationDisplay::YarnUnloadCG(bool fade) {
    // With the field empty, a later restore shows the plain location.
    if (GameState* state = GameStateHandler::LiveOrNone())
        state->loadedCG = "";
    if (fade) {
        Axiom::SetDialogueActive(false, false);
        co_await FadeScreen(1);
    }
    if (LocationDisplay* display = instance.Get())
        if (Image* image = display->background.Get())
            image->SetSprite(LocationSprite(BackgroundPathOf(display->currentLocation),
                                            "the background of location \"" +
                                                display->currentLocation.name + "\""));
    if (fade)
        co_await FadeScreen(0);
}

} // namespace corvane::game
