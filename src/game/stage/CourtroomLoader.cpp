/*
 * Creates and destroys the courtroom and its wide shot on behalf of script commands and of a
 * restored save. The courtroom is built under this component's object, and the portrait handler's
 * object becomes its child, so that object has to be moved back out before the courtroom is
 * destroyed. The wide shot stands in for the courtroom, whose object is inactive meanwhile, and it
 * needs a courtroom to be loaded first. The game state's record of the shown index is kept in step
 * on a scripted load or unload, and a restore rebuilds from it. The gallery murmur commands chain
 * these steps with timed waits.
 */
#include "game/stage/CourtroomLoader.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/runtime/Engine.h"
#include "engine/services/ContentError.h"
#include "engine/services/Log.h"
#include "game/GameEvents.h"
#include "game/audio/MusicHandler.h"
#include "game/audio/SFXHandler.h"
#include "game/audio/VideoHandler.h"
#include "game/dialogue/Axiom.h"
#include "game/dialogue/ScriptBindings.h"
#include "game/stage/CloseUpLoader.h"
#include "game/stage/CourtroomHandler.h"
#include "game/stage/CourtroomWideShot.h"
#include "game/stage/LocationDisplay.h"
#include "game/stage/LocationLibrary.h"
#include "game/stage/PortraitHandler.h"
#include "game/state/GameStateHandler.h"

namespace corvane::game {

namespace {

// The courtroom is gone as soon as its destruction is asked for, though its object lives to the
// end of the frame.
CourtroomHandler* LiveCourtroom() {
    CourtroomHandler* court = CourtroomHandler::instance.Get();
    return court && !court->IsDestroyed() && !court->GetObject()->IsDestroyed() ? court : nullptr;
}

} // namespace

// Only the two authored values are visited here; currentIndex, wideInstance and wideShotEnding are
// set while the game runs.
void CourtroomLoader::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("courtroomList", courtroomList);
    f("galleryMurmurTime", galleryMurmurTime);
}

// The static script commands reach the loader through `instance` and do nothing while it is empty;
// `trans` becomes the parent of each courtroom made.
void CourtroomLoader::OnCreate() {
    instance = this;
    trans.Reset(GetObject());
}

// The event goes out only when Log::Once accepts the key, so callers put the index or template
// into it: "courtroom-index:7" and "courtroom-index:8" are reported separately.
void CourtroomLoader::ReportError(const std::string& key, const std::string& message) {
    if (Log::Once(key, message, Log::Level::Error))
        GameEvents::Emit("error", {{"message", message}});
}

// --- the courtroom ------------------------------------------------------------------------------

Sequence CourtroomLoader::LoadCourtroomByIndex(int index) {
    // A courtroom that is already live is kept whatever index is asked for. Every path, failed
    // ones included, ends in the same settling wait, so a script goes on even when nothing could
    // be loaded.
    Ref<CourtroomLoader> self(this);
    if (!LiveCourtroom()) {
        // With three entries, indices 0 to 2 pass; -1 and 3 are reported and leave the record and
        // the dialogue untouched.
        if (index < 0 || index >= static_cast<int>(courtroomList.size())) {
            ReportError("courtroom-index:" + std::to_string(index),
                        "\"LoadCourtroomByIndex\": there is no courtroom " + std::to_string(index) +
                            " (the courtroom list has " + std::to_string(courtroomList.size()) +
                            "); none is loaded");
        } else {
            Axiom::SetDialogueActive(false, false);
            const CourtroomData& data = courtroomList[index];
            Object* made = nullptr;
            if (Engine* engine = Engine::Instance()) {
                try {
                    made = engine->InstantiateTemplate(Axiom::ParseResourcePath(data.template_),
                                                       trans.Get());
                } catch (const ContentError& error) {
                    // `made` stays null after a failed load, so the steps below are skipped and
                    // the sequence falls through to its wait.
                    ReportError("courtroom-template:" + data.template_,
                                "courtroom " + std::to_string(index) + " (\"" + data.name +
                                    "\") does not load: " + error.what());
                }
            }
            CourtroomHandler* court = made ? made->GetComponent<CourtroomHandler>() : nullptr;
            if (made && !court) {
                // Without a handler LiveCourtroom() could never find this object and nothing would
                // remove it later, so it is destroyed on the spot.
                Object::DestroyImmediate(made);
                ReportError("courtroom-handler:" + data.template_,
                            "courtroom " + std::to_string(index) + " (\"" + data.name +
                                "\"): the root of template \"" + data.template_ +
                                "\" has no CourtroomHandler; none is loaded");
            }
            if (court) {
                CourtroomHandler::instance = court;
                if (PortraitHandler* portraits = PortraitHandler::instance.Get())
                    if (Object* moved = portraits->trans.Get()) {
                        // The sibling index counts among the children of the present parent, so it
                        // is set only after the move into the courtroom.
                        moved->SetParent(made);
                        moved->SetSiblingIndex(portraits->orderInLayer);
                    }
                if (GameState* state = GameStateHandler::LiveOrNone())
                    state->courtroom = index;
                if (LocationDisplay* display = LocationDisplay::instance.Get())
                    if (const LocationLibrary* places = LocationLibrary::instance.Get())
                        display->LoadLocation(places->courtroom);
                // The wide shot later picks its template by this index, and the unload event
                // reports it.
                currentIndex = index;
                GameEvents::Emit("courtroom", {{"index", index}, {"loaded", true}});
            }
        }
    }
    // The fixed wait comes first, then one frame at a time for as long as FrameDropping() holds.
    co_await WaitSeconds(SETTLE_TIME);
    while (Axiom::FrameDropping())
        co_await WaitFrame();
}

// Does its work without waiting, and does nothing when no courtroom is live, so a repeated call
// sends no second event.
void CourtroomLoader::RemoveCourtroom() {
    CourtroomHandler* court = LiveCourtroom();
    if (!court)
        return;
    // Any negative index in the record means no courtroom; RestoreFromRecord() stops on it.
    if (GameState* state = GameStateHandler::LiveOrNone())
        state->courtroom = -1;
    if (PortraitHandler* portraits = PortraitHandler::instance.Get()) {
        // The portrait handler's object was made a child of the courtroom on loading and would be
        // destroyed along with it if it stayed there.
        portraits->ReturnToParent();
        portraits->DestroyCurrentPortrait();
    }
    Object::Destroy(court->GetObject());
    CourtroomHandler::instance.Reset();
    GameEvents::Emit("courtroom", {{"index", currentIndex}, {"loaded", false}});
}

// The settling wait runs even if there was no courtroom to remove.
Sequence CourtroomLoader::UnloadCourtroom() {
    RemoveCourtroom();
    co_await WaitSeconds(SETTLE_TIME);
}

// Clears the stage for a restore with immediate destruction, so nothing old is left when the new
// courtroom is built in the same frame. Unlike RemoveCourtroom(), it leaves the record's index
// alone, because RestoreFromRecord() reads it right afterwards, and it sends no events.
void CourtroomLoader::ClearAtOnce() {
    if (CourtroomWideShot* shot = wideInstance.Get())
        Object::DestroyImmediate(shot->GetObject());
    wideInstance.Reset();
    wideShotEnding = false;
    if (CourtroomHandler* court = LiveCourtroom()) {
        if (PortraitHandler* portraits = PortraitHandler::instance.Get())
            portraits->ReturnToParent();
        Object::DestroyImmediate(court->GetObject());
    }
    CourtroomHandler::instance.Reset();
}

// Replaces whatever is shown with what the record names. The old courtroom has to go first, since
// LoadCourtroomByIndex() would otherwise keep it and ignore the index.
Sequence CourtroomLoader::RestoreFromRecord() {
    Ref<CourtroomLoader> loader = instance;
    GameState* state = GameStateHandler::LiveOrNone();
    if (!loader || !state)
        co_return;
    loader->ClearAtOnce();
    const int index = state->courtroom;
    if (index < 0)
        co_return;
    if (index >= static_cast<int>(loader->courtroomList.size())) {
        ReportError("restore-courtroom:" + std::to_string(index),
                    "the save shows courtroom " + std::to_string(index) +
                        ", which the courtroom list (" +
                        std::to_string(loader->courtroomList.size()) +
                        " entries) does not have; it is restored without a courtroom");
        // The record must not go on naming a courtroom that is not there.
        state->courtroom = -1;
        co_return;
    }
    // A copy, so that what is restored does not depend on changes made to the record during the
    // load.
    const CourtroomState saved = state->courtState;
    // Started rather than awaited, so the saved view is restored without sitting out the settling
    // wait. The lookup below relies on the courtroom being made before the started sequence first
    // waits.
    loader->StartSequence(loader->LoadCourtroomByIndex(index));
    if (Ref<CourtroomHandler> court = LiveCourtroom())
        co_await court->LoadState(saved);
}

// --- the wide shot ------------------------------------------------------------------------------

void CourtroomLoader::LoadWideShot() {
    // Cleared before the early return as well, so asking for a wide shot that is already up
    // cancels its ending mark.
    wideShotEnding = false;
    if (CloseUpLoader* closeUps = CloseUpLoader::instance.Get())
        closeUps->UnloadCloseUp();
    if (IsInWideShot())
        return;
    CourtroomHandler* court = LiveCourtroom();
    if (!court) {
        ReportError("wide-shot-without-courtroom",
                    "the wide shot needs a courtroom (\"LoadWide\" or a gallery murmur without "
                    "\"LoadCourtroom\" first); none is shown");
        return;
    }
    if (currentIndex < 0 || currentIndex >= static_cast<int>(courtroomList.size()))
        return; // a courtroom exists only for an index of the list
    const CourtroomData& data = courtroomList[currentIndex];
    Axiom::SetDialogueActive(false, false);
    // The first view change after the wide shot then cuts instead of panning.
    court->nextViewcut = true;
    Object* courtObject = court->GetObject();
    courtObject->SetActive(false);

    LocationDisplay* display = LocationDisplay::instance.Get();
    Object* made = nullptr;
    if (Engine* engine = Engine::Instance(); engine && display) {
        try {
            // Parented to the location display and not to the courtroom, whose object has just
            // been made inactive.
            made = engine->InstantiateTemplate(Axiom::ParseResourcePath(data.wideShotTemplate),
                                               display->GetObject());
        } catch (const ContentError& error) {
            ReportError("wide-shot-template:" + data.wideShotTemplate,
                        "the wide shot of courtroom " + std::to_string(currentIndex) + " (\"" +
                            data.name + "\") does not load: " + error.what());
        }
    }
    CourtroomWideShot* shot = made ? made->GetComponent<CourtroomWideShot>() : nullptr;
    if (made && !shot) {
        Object::DestroyImmediate(made);
        ReportError("wide-shot-component:" + data.wideShotTemplate,
                    "the root of wide shot template \"" + data.wideShotTemplate +
                        "\" has no CourtroomWideShot; none is shown");
    }
    if (!shot) {
        // Nothing to show instead, so the courtroom stays on screen.
        courtObject->SetActive(true);
        return;
    }
    wideInstance.Reset(shot);
    // The wide shot is given the name of the character now at the witness stand; with none there,
    // SetWitness() is not called.
    if (const PortraitHandler* portraits = PortraitHandler::instance.Get())
        if (portraits->currentChar)
            shot->SetWitness(portraits->currentCharName);
    GameEvents::Emit("wide-shot", {{"shown", true}});
}

// The ending mark stays set until the next LoadWideShot() or ClearAtOnce(). The courtroom is made
// active even when no wide shot is up, but the event is sent only if one was removed.
void CourtroomLoader::UnloadWideShot() {
    wideShotEnding = true;
    if (CourtroomHandler* court = LiveCourtroom())
        court->GetObject()->SetActive(true);
    if (CourtroomWideShot* shot = wideInstance.Get()) {
        Object::Destroy(shot->GetObject());
        wideInstance.Reset();
        GameEvents::Emit("wide-shot", {{"shown", false}});
    }
}

// For a wide shot that will end by itself: a save made meanwhile restores the courtroom view
// instead. The mark comes second because LoadWideShot() clears it.
void CourtroomLoader::ShowEndingWideShot() {
    LoadWideShot();
    wideShotEnding = true;
}

// --- script commands ----------------------------------------------------------------------------

Sequence CourtroomLoader::YarnLoadCourtroom() {
    co_await YarnLoadCourtroomByIndex(0);
}

Sequence CourtroomLoader::YarnLoadCourtroomByIndex(int index) {
    if (CourtroomLoader* loader = instance.Get())
        co_await loader->LoadCourtroomByIndex(index);
}

Sequence CourtroomLoader::YarnUnloadCourtroom() {
    if (CourtroomLoader* loader = instance.Get())
        co_await loader->UnloadCourtroom();
}

void CourtroomLoader::YarnLoadWide() {
    if (CourtroomLoader* loader = instance.Get())
        loader->LoadWideShot();
}

void CourtroomLoader::YarnUnloadWide() {
    if (CourtroomLoader* loader = instance.Get())
        loader->UnloadWideShot();
}

// Shows the wide shot for galleryMurmurTime seconds, then returns to the courtroom. If none could
// be shown, it ends at once without the wait. The loader is tested again after the wait, as it may
// have gone in the meantime.
Sequence CourtroomLoader::YarnGalleryMurmur() {
    Ref<CourtroomLoader> loader = instance;
    if (!loader)
        co_return;
    loader->ShowEndingWideShot();
    if (!loader->IsInWideShot())
        co_return;
    co_await WaitSeconds(loader->galleryMurmurTime);
    if (loader)
        loader->UnloadWideShot();
}

Sequence CourtroomLoader::YarnGalleryMurmurSFXStays() {
    Ref<CourtroomLoader> loader = instance;
    if (!loader)
        co_return;
    loader->ShowEndingWideShot();
    CourtroomWideShot* shot = loader->wideInstance.Get();
    if (!shot)
        co_return;
    // Has to be told to the shot while it still exists, before UnloadWideShot() destroys it.
    shot->DontStopGallery();
    co_await WaitSeconds(loader->galleryMurmurTime);
    if (loader)
        loader->UnloadWideShot();
}

// After the murmur, the gavel routine starts over the wide shot, which stays for GAVEL_LEAD more
// seconds before the judge's view replaces it. The script is held until the gavel is done.
Sequence CourtroomLoader::YarnGalleryMurmurJudgeEnd() {
    Ref<CourtroomLoader> loader = instance;
    if (!loader)
        co_return;
    loader->ShowEndingWideShot();
    if (!loader->IsInWideShot())
        co_return;
    co_await WaitSeconds(loader->galleryMurmurTime);
    if (!loader)
        co_return;
    Ref<VideoHandler> video = VideoHandler::instance;
    if (video) {
        // Raised before the routine starts; the loop at the end waits for it to drop, or for the
        // video handler to go away.
        video->gavel = true;
        video->StartSequence(VideoHandler::JudgeGavelRoutine());
    }
    co_await WaitSeconds(GAVEL_LEAD);
    if (!loader)
        co_return;
    // Comes before SetView() because it makes the courtroom's object active again.
    loader->UnloadWideShot();
    if (Ref<CourtroomHandler> court = LiveCourtroom())
        co_await court->SetView(CourtroomHandler::View::Judge, PortraitHandler::DEFAULT_EMOTION);
    while (video && video->gavel)
        co_await WaitFrame();
}

// The gallery sound and the music stop before the animation starts, and the wide shot is removed
// only once the animation has finished.
Sequence CourtroomLoader::YarnGalleryMurmurAnimEnd(std::string anim_name) {
    Ref<CourtroomLoader> loader = instance;
    if (!loader)
        co_return;
    loader->ShowEndingWideShot();
    if (!loader->IsInWideShot())
        co_return;
    co_await WaitSeconds(loader->galleryMurmurTime);
    if (!loader)
        co_return;
    if (SFXHandler* sounds = SFXHandler::instance.Get())
        sounds->StopLoopingSFX(GALLERY_SOUND);
    if (MusicHandler* music = MusicHandler::instance.Get())
        music->StopMusic(true);
    co_await VideoHandler::YarnPlayAnim(anim_name);
    if (!loader)
        co_return;
    loader->UnloadWideShot();
}

// Acts on a wide shot already up, such as one from "LoadWide"; without one it does nothing.
void CourtroomLoader::YarnWideShotSFXStays() {
    if (CourtroomLoader* loader = instance.Get())
        if (CourtroomWideShot* shot = loader->wideInstance.Get())
            shot->DontStopGallery();
}

CORVANE_COMPONENT(CourtroomLoader);

CORVANE_SCRIPT_COMMAND("LoadCourtroom", CourtroomLoader::YarnLoadCourtroom);
CORVANE_SCRIPT_COMMAND("LoadCourtroomByIndex", CourtroomLoader::YarnLoadCourtroomByIndex);
CORVANE_SCRIPT_COMMAND("UnloadCourtroom", CourtroomLoader::YarnUnloadCourtroom);
CORVANE_SCRIPT_COMMAND("LoadWide", CourtroomLoader::YarnLoadWide);
CORVANE_SCRIPT_COMMAND("UnloadWide", CourtroomLoader::YarnUnloadWide);
CORVANE_SCRIPT_COMMAND("GalleryMurmur", CourtroomLoader::YarnGalleryMurmur);
CORVANE_SCRIPT_COMMAND("GalleryMurmurSFXStays", CourtroomLoader::YarnGalleryMurmurSFXStays);
CORVANE_SCRIPT_COMMAND("GalleryMurmurJudgeEnd", CourtroomLoader::YarnGalleryMurmurJudgeEnd);
CORVANE_SCRIPT_COMMAND("GalleryMurmurAnimEnd", CourtroomLoader::YarnGalleryMurmurAnimEnd);
CORVANE_SCRIPT_COMMAND("WideShotSFXStays", CourtroomLoader::YarnWideShotSFXStays);

} // namespace corvane::game
