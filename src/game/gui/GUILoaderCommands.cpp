// The loader's script commands for the investigation and the story: handing out and taking
// away evidence, tutorials and the act break. Each command does its own part (what it loads,
// what it writes into the live record, what it waits for); the elements it opens do the rest.

#include "game/gui/GUILoader.h"

#include "engine/core/Object.h"
#include "engine/services/Log.h"
#include "game/GameEvents.h"
#include "game/audio/MusicHandler.h"
#include "game/dialogue/AutomatedTester.h"
#include "game/dialogue/Axiom.h"
#include "game/dialogue/DialogueRunner.h"
#include "game/dialogue/LineLoader.h"
#include "game/dialogue/ScriptBindings.h"
#include "game/dialogue/YarnOptionViewGUI.h"
#include "game/effects/FadeModule.h"
#include "game/effects/ScreenWipe.h"
#include "game/gui/ActBreakCard.h"
#include "game/gui/ConfirmationGUI.h"
#include "game/gui/EvidenceNotification.h"
#include "game/gui/GUIElementInstance.h"
#include "game/gui/NPCToolbar.h"
#include "game/gui/NotesListGUI.h"
#include "game/gui/TalkOptionGUI.h"
#include "game/gui/TutorialPrompt.h"
#include "game/input/InputController.h"
#include "game/stage/CharacterIntro.h"
#include "game/stage/EpisodeLibrary.h"
#include "game/stage/Item.h"
#include "game/stage/LocationDisplay.h"
#include "game/stage/PaintingDisplay.h"
#include "game/stage/Spell.h"
#include "game/stage/TitleCard.h"
#include "game/state/CorvaneException.h"
#include "game/state/GameStateHandler.h"
#include "game/state/SaveHandler.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvane::game {

namespace {

const char* const SAVE_QUESTION = "Would you like to save your progress?";

// Most commands here that hide the dialogue call this before they look for the loader, so the
// dialogue goes away even in a scene that can show nothing in its place.
void HideDialogue() {
    Axiom::SetDialogueActive(false, false);
}

// Scripts write a line break in a command's text as "/n".
std::string WithLineBreaks(std::string text) {
    // Each pass turns two characters into one and resumes just past the new break, so the loop
    // cannot meet its own output. "a/nb" matches at 1, becomes "a", a break and "b", and the
    // search goes on from 2. A "/n" inside a word counts too: "and/not" is split before "ot".
    for (size_t at = text.find("/n"); at != std::string::npos; at = text.find("/n", at + 1))
        text.replace(at, 2, "\n");
    return text;
}

// Without an input controller this stays false, so a tutorial then ends only when its card goes
// away or the automated playthrough is on.
bool ProgressPressed() {
    using Tallowmere::RebindableKeys::InputController;
    const InputController* input = InputController::instance.Get();
    return input && input->GetKeyDown("Progress");
}

// The element's component of type T, found on the instance or below it.
template <class T> T* Part(Object* element, const char* guiname, const char* type) {
    // `element` must not be null; callers that may have no loader test it first. In return the
    // result is never null, so a command can use the part straight away, and a template lacking it
    // fails with the element's name and the type in the message.
    T* part = element->GetComponentInChildren<T>();
    if (!part)
        throw CorvaneException(std::string("The GUI \"") + guiname + "\" has no " + type +
                               " on its template.");
    return part;
}

// In a scene without an option handler the view still opens but is not made active, and no error
// is raised.
void MakeActiveOptionView(YarnOptionViewGUI* view) {
    if (OptionHandler* handler = OptionHandler::instance.Get())
        handler->activeOptionView = view;
}

// The show runs as a sequence owned by the view and is not awaited, which lets the plain void
// commands start it and return while it is still running.
void StartShow(YarnOptionViewGUI* view) {
    view->StartSequence(view->Show());
}

// Shows the card of `evidence_name` and then records the name in the collection of its kind,
// after taking `old_evidence` out of that collection when one is given.
Sequence ShowAndRecordEvidence(const char* command, std::string evidence_name,
                               std::optional<std::string> old_evidence) {
    // Both evidence commands run through here. The strings are taken by value so that the
    // coroutine keeps its own copies across the waits below; `command` may stay a bare pointer
    // because the callers pass literals.
    HideDialogue();
    const Evidence* entry = EvidenceNotification::GetEvidence(evidence_name);
    // A null entry fails both casts, so an unknown name and an entry of some other kind are
    // treated alike: neither flag is set. The clue test comes first, and the two flags can never
    // both be true.
    const bool clue = dynamic_cast<const Item*>(entry) != nullptr;
    const bool spell = !clue && dynamic_cast<const Spell*>(entry) != nullptr;
    if (!clue && !spell) {
        const DialogueRunner* runner = DialogueRunner::instance.Get();
        std::string message = std::string(command) + " in node \"" +
                              (runner ? runner->CurrentNodeName() : std::string()) +
                              "\": no clue of this episode and no spell is named \"" +
                              evidence_name + "\"; the card is empty and nothing is recorded";
        Log::Warn(message);
        GameEvents::Emit("error", {{"message", message}});
    }

    // A missing loader skips only the card. The collection below is still changed, just without
    // waiting for anything to slide in.
    if (GUILoader* loader = GUILoader::ForCommand(command)) {
        Object* element = loader->LoadGUIElement(GUILoader::EVIDENCE_NOTIF);
        Ref<EvidenceNotification> card(
            Part<EvidenceNotification>(element, GUILoader::EVIDENCE_NOTIF, "EvidenceNotification"));
        card->DisplayEvidence(entry);
        co_await card->Show();
    }

    if (clue || spell) {
        // The live record is fetched after the card's wait, not before it, so no reference into it
        // is held from one frame to the next.
        GameState& state = GameStateHandler::Live();
        std::vector<std::string>& collection = clue ? state.unlockedClues : state.unlockedSpells;
        // Removal looks only in the collection of the new entry's kind: with clues A, B, C,
        // replacing A by clue D leaves B, C, D, whereas an old name held among the spells would
        // stay there.
        if (old_evidence)
            GameState::RemoveFromArray(collection, *old_evidence);
        GameState::AppendToArray(collection, evidence_name);
        nlohmann::json fields{{"name", evidence_name}, {"kind", clue ? "clue" : "spell"}};
        if (old_evidence)
            fields["old"] = *old_evidence;
        GameEvents::Emit(old_evidence ? "evidence-updated" : "evidence-unlocked", fields);
    }
    // Waited on the empty-card path and the path without a loader as well, so the script does not
    // move on within the same frame.
    co_await WaitFrame();
}

// The screen fader's black fade to `alpha` at the default speed; skipped, with one note in the
// log, when the scene has no screen fader.
Sequence FadeScreen(float alpha) {
    // The fader is optional: without it the sequence ends at once, and the painting commands still
    // swap the picture, only without the black.
    ScreenFader* fader = ScreenFader::instance.Get();
    if (!fader) {
        Log::Once("story-no-screen-fader",
                  "no screen fader in the scene; the painting's fades are skipped");
        co_return;
    }
    co_await fader->Fade(alpha, Colour::Black(), FadeModule::DEFAULT_FADE_SPEED);
}

// Tests both an empty reference and a card already marked destroyed that the reference can still
// reach.
bool Gone(const Ref<TutorialPrompt>& prompt) {
    return !prompt || prompt->IsDestroyed();
}

} // namespace

void GUILoader::YarnLoadPresent() {
    GUILoader* loader = GUILoader::ForCommand("LoadPresent");
    if (!loader)
        return;
    Object* element = loader->LoadGUIElement(ITEMS);
    auto* notes = Part<NotesListGUI>(element, ITEMS, "NotesListGUI");
    StartShow(notes);
    MakeActiveOptionView(notes);
}

Sequence GUILoader::YarnUnlockEvidence(std::string evidence_name) {
    // This is no coroutine itself; it passes on the shared sequence. The empty optional means that
    // nothing is removed and that the event is "evidence-unlocked".
    return ShowAndRecordEvidence("UnlockEvidence", std::move(evidence_name), std::nullopt);
}

Sequence GUILoader::YarnUpdateEvidence(std::string evidence_name, std::string old_evidence) {
    // The optional is always filled here, even from an empty string, so this command reports
    // "evidence-updated" whenever the new name is known.
    return ShowAndRecordEvidence("UpdateEvidence", std::move(evidence_name),
                                 std::move(old_evidence));
}

Sequence GUILoader::YarnDismissEvidence() {
    // The card is found through its own instance, not the registry, so dismissing works without
    // asking for a loader. With no card up, the dialogue is left as it is.
    Ref<EvidenceNotification> card = EvidenceNotification::instance;
    if (!card || card->IsDestroyed())
        co_return;
    HideDialogue();
    co_await card->Hide();
}

void GUILoader::YarnRemoveEvidence(std::string evidence_name) {
    GameState& state = GameStateHandler::Live();
    // The name is taken out of both collections because the script does not say which kind it is.
    // The event follows even when neither held it.
    GameState::RemoveFromArray(state.unlockedClues, evidence_name);
    GameState::RemoveFromArray(state.unlockedSpells, evidence_name);
    GameEvents::Emit("evidence-removed", {{"name", evidence_name}});
}

void GUILoader::YarnClearClues() {
    GameStateHandler::Live().unlockedClues.clear();
    // The kinds are plural here ("clues", "spells"), while the unlock and update events say "clue"
    // or "spell"; a listener comparing them has to know both forms.
    GameEvents::Emit("evidence-cleared", {{"kind", "clues"}});
}

void GUILoader::YarnClearSpells() {
    GameStateHandler::Live().unlockedSpells.clear();
    GameEvents::Emit("evidence-cleared", {{"kind", "spells"}});
}

Sequence GUILoader::YarnTutorial(std::string img_path, std::string header, std::string message) {
    HideDialogue();
    GUILoader* loader = GUILoader::ForCommand("Tutorial");
    if (!loader)
        co_return;
    Object* element = loader->LoadGUIElement(TUTORIAL);
    Ref<TutorialPrompt> prompt(Part<TutorialPrompt>(element, TUTORIAL, "TutorialPrompt"));
    prompt->SetData(img_path, header, WithLineBreaks(message));
    GameEvents::Emit("tutorial", {{"header", header}, {"image", img_path}});

    // The restore may take the card away at any point; the command then simply ends.
    co_await prompt->Show();
    // The frame is waited before the first look at the key, so a press from the frame in which the
    // card finished showing does not dismiss it. Under the automated playthrough the card
    // therefore still lasts one frame more.
    do
        co_await WaitFrame();
    while (!Gone(prompt) && !ProgressPressed() && !AutomatedTester::AutoTestOn());
    // The loop ends for a lost card as well as for a key press, and only a card that still exists
    // can be hidden. A lost card sends no "tutorial-dismissed".
    if (Gone(prompt))
        co_return;
    co_await prompt->Hide();
    GameEvents::Emit("tutorial-dismissed", {{"header", header}});
}

void GUILoader::YarnLoadNPCToolbar() {
    LocationDisplay::LoadProperOccupant("");
    GUILoader* loader = GUILoader::ForCommand("LoadNPC");
    Object* element = loader ? loader->LoadGUIElement(NPC_TOOLBAR) : nullptr;
    HideDialogue();
    if (element) {
        // The shared instance is set first because the next two lines read the toolbar back from
        // it.
        NPCToolbar::instance = Part<NPCToolbar>(element, NPC_TOOLBAR, "NPCToolbar");
        StartShow(NPCToolbar::instance.Get());
        MakeActiveOptionView(NPCToolbar::instance.Get());
    }

    // The position is written whether or not a toolbar opened, and before the save handler is
    // called, so that the save point resumes at "Main" and not at this command.
    GameState& state = GameStateHandler::Live();
    state.currentNode = "Main";
    state.currentProgram = 1;
    if (SaveHandler* saves = SaveHandler::instance.Get())
        saves->OverwriteLastValidSave();
}

void GUILoader::YarnLoadTalkOptions() {
    GUILoader* loader = GUILoader::ForCommand("LoadTalk");
    if (!loader)
        return;
    Object* element = loader->LoadGUIElement(TALK_OPTIONS);
    TalkOptionGUI::instance = Part<TalkOptionGUI>(element, TALK_OPTIONS, "TalkOptionGUI");
    StartShow(TalkOptionGUI::instance.Get());
    MakeActiveOptionView(TalkOptionGUI::instance.Get());
}

void GUILoader::YarnConfirmation(std::string message) {
    HideDialogue();
    GUILoader* loader = GUILoader::ForCommand("Confirmation");
    if (!loader)
        return;
    Object* element = loader->LoadGUIElement(CONFIRMATION);
    auto* dialog = Part<ConfirmationGUI>(element, CONFIRMATION, "ConfirmationGUI");
    // Only the message is set here. The buttons come later through the active option view, unlike
    // the act break, which hands its own two answers to the dialog.
    dialog->SetMessage(WithLineBreaks(message));
    MakeActiveOptionView(dialog);
}

Sequence GUILoader::YarnActBreak(std::string next_node, std::string location) {
    if (MusicHandler* music = MusicHandler::instance.Get())
        music->StopMusic(true);
    HideDialogue();
    GameState& state = GameStateHandler::Live();
    // The count goes up before the save point is taken, so a restored game is already in the new
    // section. It also goes up under the automated playthrough, which leaves just below, before
    // the position changes.
    const float section = state.GetFloat(GameState::EPISODE_SECTION) + 1;
    state.SetValue(GameState::EPISODE_SECTION, section);
    GameEvents::Emit("act-break",
                     {{"next", next_node}, {"location", location}, {"section", section}});
    if (AutomatedTester::AutoTestOn())
        co_return;

    GUILoader* loader = GUILoader::ForCommand("ActBreak");
    // Behind the question, the card that says which part of which episode has ended (content
    // without one shows the question over the stage as it stands).
    Ref<Object> card;
    // Loading an unregistered name throws, so this optional element is looked up first. The card
    // lies behind the question only if its record comes earlier in the registry; the order of
    // loading does not matter.
    if (loader && loader->HasGUIElement(ACT_BREAK)) {
        card.Reset(loader->LoadGUIElement(ACT_BREAK));
        const EpisodeData* episode = EpisodeLibrary::instance
                                         ? EpisodeLibrary::instance->GetEpisode(state.episodeNum)
                                         : nullptr;
        if (auto* shown = card ? card->GetComponentInChildren<ActBreakCard>() : nullptr)
            // The part that ends is the section before the count went up (a record that never
            // set the count is in its first part).
            shown->Fill(episode ? episode->episodeName : "",
                        std::max(1, int(std::lround(section)) - 1));
    }
    Object* element = loader ? loader->LoadGUIElement(CONFIRMATION) : nullptr;
    auto* dialog =
        element ? Part<ConfirmationGUI>(element, CONFIRMATION, "ConfirmationGUI") : nullptr;

    // The save point is taken before the question is asked, so answering "No" still leaves one at
    // the start of the next node.
    state.currentNode = next_node;
    state.currentProgram = 1;
    state.location = location;
    if (SaveHandler* saves = SaveHandler::instance.Get())
        saves->OverwriteLastValidSave();
    // Without a dialog nobody could answer, so the command leaves before `waiting` is set;
    // otherwise the loop below would have nothing to end it.
    if (!dialog) {
        if (Object* shown = card.Get())
            Object::Destroy(shown);
        co_return;
    }

    loader->waiting = true;
    // The callback and the loop hold a reference, not the bare pointer, so an answer given after
    // the loader has gone does nothing, and the wait ends with the loader.
    Ref<GUILoader> self(loader);
    OptionSelected answer = [self](int param) {
        if (GUILoader* live = self.Get())
            live->ActBreakResolve(param);
    };
    // The order of the labels matters: ActBreakResolve takes 0 as "Yes" and anything else as "No".
    dialog->ResolveOptions(SAVE_QUESTION, answer, {"Yes", "No"});
    while (self && self->waiting)
        co_await WaitFrame();
    // `waiting` clears only after a save screen has closed, so the card stays up behind that
    // screen too.
    if (Object* shown = card.Get())
        Object::Destroy(shown);
}

Sequence GUILoader::YarnTitleCard(std::string title) {
    HideDialogue();
    GUILoader* loader = GUILoader::ForCommand("TitleCard");
    if (!loader)
        co_return;
    Object* element = loader->LoadGUIElement(TITLE_CARD);
    Ref<TitleCard> card(Part<TitleCard>(element, TITLE_CARD, "TitleCard"));
    co_await card->ShowText(title);
}

Sequence GUILoader::YarnCharIntro(std::string char_name) {
    // Unlocked before anything is shown, so a scene without a loader still records the profile;
    // running the command again adds no second entry.
    GameState::AppendToArrayUnique(GameStateHandler::Live().unlockedProfiles, char_name);
    if (LineLoader* lines = LineLoader::instance.Get())
        lines->SaveCommandPosition("CharIntro");
    HideDialogue();

    Ref<GUILoader> loader(GUILoader::ForCommand("CharIntro"));
    if (!loader)
        co_return;
    Ref<ScreenWipe> wipe(
        Part<ScreenWipe>(loader->LoadGUIElement(SCREEN_WIPE), SCREEN_WIPE, "ScreenWipe"));
    co_await wipe->WipeIn();

    // The introduction is created and coloured after the first wipe has covered the screen, so it
    // is ready when that wipe moves out.
    Ref<CharacterIntro> intro(
        Part<CharacterIntro>(loader->LoadGUIElement(CHAR_INTRO), CHAR_INTRO, "CharacterIntro"));
    intro->LoadBackgroundColour(char_name);
    co_await WaitSeconds(0.2);
    if (wipe)
        co_await wipe->WipeOut();
    if (intro)
        co_await intro->ShowChar(char_name);

    // The loader is tested again because the introduction took many frames, during which the scene
    // may have lost it.
    if (!loader)
        co_return;
    // Loading the wipe again creates a fresh instance; the first one has already played out and is
    // not reused.
    Ref<ScreenWipe> second(
        Part<ScreenWipe>(loader->LoadGUIElement(SCREEN_WIPE), SCREEN_WIPE, "ScreenWipe"));
    co_await second->WipeIn();
    // The component may sit below the root of its element, so the whole element is looked up and
    // destroyed, after the second wipe has come in, to keep the removal out of sight.
    if (intro)
        Object::Destroy(GUIElementInstance::ElementOf(intro.Get()));
    co_await WaitSeconds(0.2);
    if (second)
        co_await second->WipeOut();
    co_await WaitFrame();
}

Sequence GUILoader::ShowPainting(std::string image_path) {
    co_await FadeScreen(1);
    // The picture is set between the two fades, so the change happens while the screen is black.
    if (GUILoader* loader = GUILoader::ForCommand("ShowPainting")) {
        Object* element = loader->LoadGUIElement(PAINTING);
        Part<PaintingDisplay>(element, PAINTING, "PaintingDisplay")->SetImage(image_path);
        GameEvents::Emit("painting", {{"image", image_path}});
    }
    co_await FadeScreen(0);
}

Sequence GUILoader::HidePainting() {
    co_await FadeScreen(1);
    GUILoader* loader = GUILoader::ForCommand("HidePainting");
    // Three cases: a live painting is destroyed; a loader without one gets the warning; with no
    // loader nothing is added, since ForCommand has already noted it.
    if (Object* painting = loader ? loader->GetGUIElement(PAINTING) : nullptr)
        Object::Destroy(painting);
    else if (loader)
        Log::Warn("HidePainting: no painting is shown; the screen only fades");
    co_await FadeScreen(0);
}

void GUILoader::ActBreakResolve(int param) {
    GameEvents::Emit("act-break-answer", {{"save", param == 0}});
    // A plain callback cannot wait for frames, so the rest of the answer runs as a sequence on the
    // loader, which clears `waiting` at its end.
    StartSequence(ActBreakRoutine(param));
}

Sequence GUILoader::ActBreakRoutine(int param) {
    if (param != 0) {
        co_await WaitFrame();
        waiting = false;
        co_return;
    }
    // The act break has already written its save point; a save screen that cannot be opened
    // must not stop the story, so it is reported and the script goes on as after "No".
    Ref<Object> screen;
    // After a failure `screen` stays empty, the loop below is skipped, and one frame later
    // `waiting` is cleared. Without the catch the flag would stay set and YarnActBreak would go on
    // holding the script.
    try {
        screen = Ref<Object>(LoadGUIElement(SAVE_LOAD));
    } catch (const std::exception& e) {
        Log::Warn(std::string("ActBreak: the save screen could not be opened: ") + e.what());
        GameEvents::Emit("error", {{"message", std::string("ActBreak: ") + e.what()}});
    }
    while (screen && !screen->IsDestroyed())
        co_await WaitFrame();
    co_await WaitFrame();
    waiting = false;
}

// The quoted names are what scripts write, and some differ from the method: "LoadNPC" runs
// YarnLoadNPCToolbar. The bodies repeat them as literals for the log and for CharIntro's saved
// position, so a renamed command needs both places changed.
CORVANE_SCRIPT_COMMAND("LoadPresent", GUILoader::YarnLoadPresent);
CORVANE_SCRIPT_COMMAND("UnlockEvidence", GUILoader::YarnUnlockEvidence);
CORVANE_SCRIPT_COMMAND("UpdateEvidence", GUILoader::YarnUpdateEvidence);
CORVANE_SCRIPT_COMMAND("DismissEvidence", GUILoader::YarnDismissEvidence);
CORVANE_SCRIPT_COMMAND("RemoveEvidence", GUILoader::YarnRemoveEvidence);
CORVANE_SCRIPT_COMMAND("ClearClues", GUILoader::YarnClearClues);
CORVANE_SCRIPT_COMMAND("ClearSpells", GUILoader::YarnClearSpells);
CORVANE_SCRIPT_COMMAND("Tutorial", GUILoader::YarnTutorial);
CORVANE_SCRIPT_COMMAND("LoadNPC", GUILoader::YarnLoadNPCToolbar);
CORVANE_SCRIPT_COMMAND("LoadTalk", GUILoader::YarnLoadTalkOptions);
CORVANE_SCRIPT_COMMAND("Confirmation", GUILoader::YarnConfirmation);
CORVANE_SCRIPT_COMMAND("ActBreak", GUILoader::YarnActBreak);
CORVANE_SCRIPT_COMMAND("TitleCard", GUILoader::YarnTitleCard);
CORVANE_SCRIPT_COMMAND("CharIntro", GUILoader::YarnCharIntro);
CORVANE_SCRIPT_COMMAND("ShowPainting", GUILoader::ShowPainting);
CORVANE_SCRIPT_COMMAND("HidePainting", GUILoader::HidePainting);

} // namespace corvane::game
