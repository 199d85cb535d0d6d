// The restore sequence: from a record to a running game.

#include "game/state/SaveHandler.h"

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/core/Strings.h"
#include "engine/services/Log.h"
#include "game/GameEvents.h"
#include "game/audio/MusicHandler.h"
#include "game/audio/SFXHandler.h"
#include "game/dialogue/AutomatedTester.h"
#include "game/dialogue/DialogueGUI.h"
#include "game/dialogue/DialogueRunner.h"
#include "game/dialogue/LineLoader.h"
#include "game/effects/FadeModule.h"
#include "game/effects/ScreenFilter.h"
#include "game/effects/ScreenParticleLoader.h"
#include "game/frontend/TitleScreen.h"
#include "game/gui/GUILoader.h"
#include "game/gui/MainToolbar.h"
#include "game/gui/TypewriterDisplay.h"
#include "game/stage/CharacterLibrary.h"
#include "game/stage/CourtroomLoader.h"
#include "game/stage/EmotionDisplay.h"
#include "game/stage/EpisodeLibrary.h"
#include "game/stage/LocationDisplay.h"
#include "game/stage/PortraitHandler.h"
#include "game/state/GameStateHandler.h"
#include "game/trial/DeductionGUI.h"

#include <algorithm>
#include <array>

namespace corvane::game {

namespace {

// What the last play may have left open; the restore closes each that is loaded, in this order.
// The insight gauge and the battle map are not rebuilt from the record, so a game loaded while
// one was up must not keep it over a scene it does not belong to.
constexpr std::array<const char*, 15> LEFT_OPEN = {
    GUILoader::NPC_TOOLBAR,      GUILoader::DEDUCTION,      GUILoader::DEDUCTION_TYPEWRITER,
    GUILoader::TITLE_SCREEN,     GUILoader::PSYCH_PROFILE,  GUILoader::TYPEWRITER,
    GUILoader::CHAR_INTRO,       GUILoader::TUTORIAL,       GUILoader::EVIDENCE_NOTIF,
    GUILoader::THOUGHT_VIEW,     GUILoader::PRESENT_PROMPT, GUILoader::ELOCUTION_PROMPT,
    GUILoader::INTERPRET_PROMPT, GUILoader::INSIGHT_GAUGE,  GUILoader::BATTLE_MAP};

// A content root may register fewer elements than the demo; a name it lacks is not loaded.
bool LoadedElementRegistered(const GUILoader& loader, const char* name) {
    return std::any_of(loader.guiElements.begin(), loader.guiElements.end(),
                       [&](const LoadableGUI& r) { return r.name == name; });
}

// Finds the elements first and destroys them afterwards, so no lookup runs while elements are
// already being torn down.
void CloseLeftOpenElements() {
    GUILoader* loader = GUILoader::instance.Get();
    if (!loader)
        return;
    std::vector<Object*> removals;
    for (const char* name : LEFT_OPEN)
        SaveHandler::CheckToRemove(removals, loader->FindLoaded(name));
    for (Object* element : removals)
        Object::Destroy(element);
}

// The typewriter of a freshly loaded element; none in a scene without the loader or the element.
TypewriterDisplay* LoadTypewriter(const char* name) {
    GUILoader* loader = GUILoader::instance.Get();
    // LoadGUIElement is reached only for a registered name. Any other name gives null, which the
    // callers test before they use the display.
    const bool registered =
        loader && std::any_of(loader->guiElements.begin(), loader->guiElements.end(),
                              [&](const LoadableGUI& r) { return r.name == name; });
    return registered ? loader->LoadGUIElement<TypewriterDisplay>(name) : nullptr;
}

// Alpha 1 covers the screen with black and 0 uncovers it. Without a fader the sequence ends at
// once and the caller goes on undimmed.
Sequence FadeScreen(float alpha) {
    if (ScreenFader* fader = ScreenFader::instance.Get())
        co_await fader->Fade(alpha, Colour::Black(), FadeModule::DEFAULT_FADE_SPEED);
}

// Ends a restore that cannot go on. It lowers the block the caller raised, so a path that calls it
// must return without reaching the other decrement in LoadGameState, or the count would drop
// twice.
void Refuse(const std::string& why) {
    Log::Error(why);
    GameEvents::Emit("error", {{"message", why}});
    DialogueGUI::progressBlock -= 1;
}

// Each field is set again in the order the script set them, then the deduction is loaded with
// the record's question; the resumed script's options then reach it.
Sequence RestoreDeduction(GameState& live) {
    // The entries are moved into a local list, so replaying them cannot disturb the loop. A
    // moved-from vector has no guaranteed content, hence the explicit clear.
    const std::vector<std::string> entries = std::move(live.deductionFields);
    live.deductionFields.clear();
    DeductionGUI::loadedDeductions.clear();
    for (const std::string& entry : entries) {
        // Only the first bar separates. "2|a|b" has it at position 1, so the index is 2 and the
        // choices are "a|b"; the later bar stays part of the choices. An entry without a bar is
        // rejected before any number is parsed.
        const size_t bar = entry.find('|');
        int index = -1;
        if (bar == std::string::npos ||
            !ParseNumber(std::string_view(entry).substr(0, bar), index)) {
            const std::string why = "the save's deduction field \"" + entry +
                                    "\" is not \"index|choices\"; it is left out";
            Log::Error(why);
            GameEvents::Emit("error", {{"message", why}});
            // A malformed entry costs only itself; the remaining fields are still set.
            continue;
        }
        GUILoader::YarnSetDeductionFields(index, entry.substr(bar + 1));
    }
    GUILoader* loader = GUILoader::instance.Get();
    // The fields are already set at this point, so a content root without the deduction element
    // skips just the display.
    if (!loader || !LoadedElementRegistered(*loader, GUILoader::DEDUCTION))
        co_return;
    co_await GUILoader::LoadDeduction(live.deduction);
    if (DeductionGUI* view = DeductionGUI::instance.Get(); view && !view->IsDestroyed())
        view->LoadDeductions();
}

} // namespace

// Reads the scene and the record without changing either, which lets LoadGameState call it before
// it touches anything. The checks go from the scene's parts to the episode to the script position,
// and the first failure supplies the reason.
std::string SaveHandler::CheckRestorable(const GameState& state) {
    const EpisodeLibrary* library = EpisodeLibrary::instance.Get();
    LineLoader* loader = LineLoader::instance.Get();
    if (!GameStateHandler::instance || !library || !loader || !loader->Runner())
        return std::string("cannot resume: the scene has no ") +
               (!GameStateHandler::instance ? "GameStateHandler"
                : !library                  ? "EpisodeLibrary"
                : !loader                   ? "LineLoader"
                                            : "DialogueRunner for the LineLoader");
    const EpisodeData* episode = library->GetEpisode(state.episodeNum);
    if (!episode)
        return "cannot resume: the save belongs to episode " + std::to_string(state.episodeNum) +
               ", which the episode library does not have";
    std::string why = LineLoader::CheckResumable(episode->project, state.currentNode,
                                                 state.currentProgram, state.pushes);
    // The return points are checked only once the position itself is accepted, so an earlier
    // reason is not overwritten.
    if (why.empty())
        why = LineLoader::CheckReturnPoints(episode->project, state);
    if (!why.empty())
        return "cannot resume episode " + std::to_string(state.episodeNum) + " (" +
               episode->episodeName + "): " + why;
    return "";
}

// The record is taken by value because the sequence suspends many times: its own copy stays valid
// after the caller's is gone. The phases must keep their order: check, fade to black, clear the
// stage, install the record, rebuild from it, resume the script, fade in.
Sequence SaveHandler::LoadGameState(GameState state, int slot) {
    // This has to stay ahead of the first change below, since a refused record must leave the
    // running game as it was.
    if (std::string why = CheckRestorable(state); !why.empty()) {
        Refuse(why);
        co_return;
    }
    const Scene* scene = Scene::Current();
    const int64_t startFrame = scene ? scene->FrameCount() : 0;

    TitleScreen::titleActive = false;
    if (AutomatedTester* tester = AutomatedTester::instance.Get())
        tester->LoadEpisodeOrder(state.episodeNum);
    if (MusicHandler* music = MusicHandler::instance.Get())
        music->StopMusic(false);
    co_await FadeScreen(1);
    // The unload is started on the courtroom loader and not awaited, so clearing the rest of the
    // stage does not wait for it.
    if (CourtroomLoader* court = CourtroomLoader::instance.Get())
        court->StartSequence(court->UnloadCourtroom());
    CloseLeftOpenElements();
    if (SFXHandler* sounds = SFXHandler::instance.Get())
        sounds->StopAllLoopingSFX();
    LocationDisplay::EndExamine();
    if (ScreenParticleLoader* particles = ScreenParticleLoader::instance.Get())
        particles->StopAll();

    // Frames have passed during the fade, so what CheckRestorable found may be gone. The parts are
    // looked up again here instead of being carried across the wait.
    GameStateHandler* handler = GameStateHandler::instance.Get();
    const EpisodeLibrary* library = EpisodeLibrary::instance.Get();
    LineLoader* lines = LineLoader::instance.Get();
    DialogueRunner* runner = lines ? lines->Runner() : nullptr;
    const EpisodeData* episode = library ? library->GetEpisode(state.episodeNum) : nullptr;
    // The record is not installed yet, but the screen is already black. The extra fade brings the
    // picture back before the sequence gives up.
    if (!handler || !episode || !runner) {
        Refuse("cannot resume: the scene lost a part it needs while fading out");
        co_await FadeScreen(0);
        co_return;
    }
    // `state` is moved from here on, so everything below reads the record through `live`. The
    // episode lookup above needed `state.episodeNum` and therefore comes first.
    handler->gameState = std::move(state);
    GameState& live = handler->gameState;
    // The text log reads back this playthrough only: lines from before the load never happened
    // in the game that goes on.
    if (DialogueGUI* box = DialogueGUI::instance.Get())
        box->ClearHistory();
    runner->SetProject(episode->project);
    co_await WaitFrame();

    if (!IsBlankText(live.deduction)) {
        if (TypewriterDisplay* question = LoadTypewriter(GUILoader::DEDUCTION_TYPEWRITER))
            question->LoadText(live.deduction);
        // Fields are replayed only for a record with a deduction question; under a blank question
        // they stay in the record untouched.
        if (!live.deductionFields.empty())
            co_await RestoreDeduction(live);
    }
    // The old portrait goes whether or not the record has a character. With a blank `loadedChar`
    // nothing replaces it below, and the stage stays without one.
    if (PortraitHandler* portraits = PortraitHandler::instance.Get())
        portraits->DestroyCurrentPortrait();
    if (BlackScreenFader* black = BlackScreenFader::instance.Get())
        black->SetAlpha(live.blackScreen ? 1 : 0);
    co_await LocationDisplay::RestoreFromRecord();
    if (!IsBlankText(live.loadedChar))
        if (PortraitHandler* portraits = PortraitHandler::instance.Get())
            portraits->LoadCharacter(live.loadedChar, live.charEmotion);
    co_await CourtroomLoader::RestoreFromRecord();

    // The toolbar is not among the elements closed above, so one that was loaded is still there
    // and only needs showing. None is loaded here if it is missing.
    if (GUILoader* loader = GUILoader::instance.Get())
        if (Object* element = loader->FindLoaded(GUILoader::TOOLBAR))
            if (auto* toolbar = element->GetComponent<MainToolbar>())
                toolbar->ShowToolbar();
    if (CharacterFocusFade* focus = CharacterFocusFade::instance.Get())
        focus->SetAlpha(0);
    EmotionDisplay::StartHiding();
    FlashbackEffect::SetFlashback(live.flashback);
    AngerEffect::SetAngerActive(live.anger);
    // The last play's music was stopped before the fade, so a blank name simply starts no track.
    if (!IsBlankText(live.currentMusic))
        if (MusicHandler* music = MusicHandler::instance.Get())
            music->PlayMusic(live.currentMusic, true);
    // Set in both directions: controls left visible by the last play are hidden when the record is
    // not in a testimony.
    if (DialogueGUI* box = DialogueGUI::instance.Get())
        if (Object* controls = box->testimonySection.Get())
            controls->SetActive(live.testimony);
    // The one decrement on the successful path, answering the caller's raise. The refusing paths
    // return before it.
    DialogueGUI::progressBlock -= 1;

    // Both pointers are assigned inside the condition, so each pass looks them up afresh, and the
    // runner is asked for only when a loader exists. The loop ends once the runner has a project,
    // with no limit on the wait.
    while (!(lines = LineLoader::instance.Get()) || !(runner = lines->Runner()) ||
           !runner->HasProject())
        co_await WaitFrame();
    // The last play's typewriter was closed above, so this one is loaded anew, in the hover form
    // or the plain form the record names.
    if (!live.typewriter.empty())
        if (TypewriterDisplay* headline = LoadTypewriter(GUILoader::TYPEWRITER)) {
            if (live.typewriterHovered)
                headline->LoadHoverText(live.typewriter);
            else
                headline->LoadText(live.typewriter);
        }
    co_await WaitSeconds(1);

    lines->UpdateProject();
    // The script position is set while the fader still covers the screen; the fade-in follows.
    lines->LoadProgramCounter(live.currentNode, live.currentProgram, live.pushes);
    co_await FadeScreen(0);

    const Scene* now = Scene::Current();
    // Counts frames since the record passed its check, fades and waits included: a start at frame
    // 1000 and an end at 1180 report 180.
    GameEvents::Emit("restore", {{"episode", live.episodeNum},
                                 {"slot", slot},
                                 {"frames", (now ? now->FrameCount() : 0) - startFrame}});
}

// Lowers the block once on either route: through Refuse for an unreadable slot, otherwise inside
// LoadGameState. The "load" event precedes the restorability check, so an "error" event may follow
// it instead of "restore".
Sequence SaveHandler::LoadSaveFromSlot(int slot) {
    std::optional<GameState> state = GetDataFromSlot(slot);
    if (!state) {
        Refuse(SlotKey(slot) + " holds no readable save");
        co_return;
    }
    GameEvents::Emit("load", {{"slot", slot}});
    co_await LoadGameState(std::move(*state), slot);
}

} // namespace corvane::game
