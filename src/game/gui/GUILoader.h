#pragma once
// The GUI loader owns the registry of GUI elements: an ordered list of records, one per element
// name, each saying where the element's template lives and which instance of it exists now.
// Callers load, look up and preload elements by name. Every instance is created under one
// container, and the loader keeps the live instances stacked in registry order, so an element's
// drawing order follows from its place in the registry, not from when it was opened. There is no
// unload: an element leaves the screen by destroying its own instance, and its record then reads
// as having none.
//
// One loader lives in the scene (`instance`), as long as the scene; reloading the scene brings
// back the authored registry with its start-up instances.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"
#include "game/gui/LoadableGUI.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace corvane::game {

class GUILoader : public Component {
public:
    static inline Ref<GUILoader> instance;

    // The element names, in this order.
    static constexpr const char* TOOLBAR = "Toolbar";
    static constexpr const char* NPC_TOOLBAR = "NPC Toolbar";
    static constexpr const char* TALK_OPTIONS = "Talk Options";
    static constexpr const char* MOVE_LOCATION = "Move";
    static constexpr const char* TEXT_LOG = "Text Log";
    static constexpr const char* ITEMS = "Items";
    static constexpr const char* VIEWABLE = "Viewable";
    static constexpr const char* EVIDENCE_NOTIF = "Evidence Notif";
    static constexpr const char* TYPEWRITER = "Typewriter";
    static constexpr const char* DEDUCTION_TYPEWRITER = "Deduction Typewriter";
    static constexpr const char* DEDUCTION = "Deduction";
    static constexpr const char* PRESENT_PROMPT = "Present Prompt";
    static constexpr const char* THOUGHT_VIEW = "Thought View";
    static constexpr const char* ARGUMENT_HP = "Argument HP";
    static constexpr const char* INTERPRET_PROMPT = "Interpret Prompt";
    static constexpr const char* ELOCUTION_PROMPT = "Elocution Prompt";
    static constexpr const char* CONFIRMATION = "Confirmation";
    static constexpr const char* SAVE_LOAD = "Save Load";
    static constexpr const char* SETTINGS = "Settings";
    static constexpr const char* CREDITS = "Credits";
    static constexpr const char* FOLLOW = "Follow";
    static constexpr const char* TITLE_SCREEN = "Title Screen";
    static constexpr const char* TITLE_CARD = "Title Card";
    static constexpr const char* SCREEN_WIPE = "Screen Wipe";
    static constexpr const char* CHAR_INTRO = "Char Intro";
    static constexpr const char* TUTORIAL = "Tutorial";
    static constexpr const char* EMOTION = "Emotion";
    static constexpr const char* PSYCH_PROFILE = "Psychological Profile";
    static constexpr const char* ARGUE_PROFILE = "Argument Profile";
    static constexpr const char* INSIGHT_GAUGE = "Insight";
    static constexpr const char* BATTLE_MAP = "Battle Map";
    static constexpr const char* EPISODES = "Episodes";
    static constexpr const char* PAINTING = "Painting";
    /// Optional: the card behind the act break's question.
    static constexpr const char* ACT_BREAK = "Act Break";

    /// Every element name above, in declaration order.
    static const std::vector<std::string>& ElementNames();

    /// The registry, authored; index 0 is drawn first (lowest).
    std::vector<LoadableGUI> guiElements;
    /// The parent of every instance, authored; the loader's own object when left empty.
    Ref<Object> container;
    /// True while the act-break save question is open.
    bool waiting = false;
    /// A one-second wait made once and reused by the typewriter commands.
    const WaitSeconds oneSecondWait{1.0};

    void Fields(FieldVisitor& f) override;

    /// The element's template, loaded from its resource path, without making an instance; nullptr
    /// when no record has the name.
    /// \throws ContentError naming the element and the template file when the template is missing
    ///         or malformed.
    std::shared_ptr<const nlohmann::json> PrepareGUIElement(const std::string& guiname);

    /// Creates a new instance of the element under the container, stacked by its registry place,
    /// and makes it the record's instance (an older instance stays until it destroys itself).
    /// \throws DoesntExistException (kind "GUI") when no record has the name; nothing changes.
    /// \throws ContentError naming the element and the file when its template is missing or
    ///         malformed; nothing is created.
    Object* LoadGUIElement(const std::string& guiname);
    /// LoadGUIElement, then the first T on the new instance or below it (nullptr when none).
    template <class T> T* LoadGUIElement(const std::string& guiname) {
        return LoadGUIElement(guiname)->GetComponentInChildren<T>();
    }

    /// The record's live instance, or nullptr (never loaded, or destroyed since).
    /// \throws DoesntExistException (kind "GUI") when no record has the name.
    Object* GetGUIElement(const std::string& guiname);
    /// Whether the registry has a record of that name.
    bool HasGUIElement(const std::string& guiname) const;
    /// The record's live instance, or nullptr: never loaded, destroyed since, or no record has
    /// the name (for callers that touch an element only when the content has it).
    Object* FindLoaded(const std::string& guiname);
    /// The scene's loader, for the script command `command`. A scene without one (a dialogue
    /// system run on its own) still gets each command's effect on the record; what the command
    /// would show is skipped, noted once in the log.
    static GUILoader* ForCommand(const char* command);
    /// The T on the live instance itself (descendants are not searched), or nullptr.
    template <class T> T* GetGUIElement(const std::string& guiname) {
        Object* element = GetGUIElement(guiname);
        return element ? element->GetComponent<T>() : nullptr;
    }

    /// Gives the live instances under the container sibling indices 0, 1, ... in registry order.
    void SortElements();
    void EndWait() { waiting = false; }

    // --- script commands of the investigation and the story (GUILoaderCommands.cpp) ----------
    // In a scene without a GUI loader each command still makes its change to the game record
    // and shows nothing (noted once in the log).

    /// "LoadPresent": opens "Items", shows it and makes the notes the active option view; present
    /// mode begins when the options arrive.
    static void YarnLoadPresent();
    /// "UnlockEvidence": shows the card of the clue of this episode (else the spell) named
    /// `evidence_name` and, once it has slid in, adds the name to the collected clues (spells);
    /// the card stays until "DismissEvidence". A name in neither library shows an empty card,
    /// records nothing and is reported.
    static Sequence YarnUnlockEvidence(std::string evidence_name);
    /// "UpdateEvidence": as "UnlockEvidence", but `old_evidence` first leaves the collection that
    /// the new entry's kind chooses, so the new entry takes the last place of its tab.
    static Sequence YarnUpdateEvidence(std::string evidence_name, std::string old_evidence);
    /// "DismissEvidence": hides the evidence card when one is up; ends at once otherwise.
    static Sequence YarnDismissEvidence();
    /// "RemoveEvidence": takes the name out of the collected clues, then out of the spells.
    static void YarnRemoveEvidence(std::string evidence_name);
    /// "ClearClues": no collected clue is left.
    static void YarnClearClues();
    /// "ClearSpells": no collected spell is left.
    static void YarnClearSpells();
    /// "Tutorial": shows the tutorial card ("/n" in the message breaks the line) until
    /// "Progress" is pressed, or at once under the automated playthrough, then hides it.
    /// \throws DoesntExistException (kind "GUI") when the registry lacks "Tutorial".
    static Sequence YarnTutorial(std::string img_path, std::string header, std::string message);

    /// "LoadNPC": loads the occupant the current location should show, opens "NPC Toolbar" as the
    /// active option view with the dialogue hidden, and takes a save point at the start of the
    /// node "Main", where a game saved while the toolbar is open resumes.
    static void YarnLoadNPCToolbar();
    /// "LoadTalk": opens "Talk Options", shows it and makes it the active option view; the
    /// dialogue box stays as it is.
    static void YarnLoadTalkOptions();
    /// "Confirmation": hides the dialogue and opens "Confirmation" with the message ("/n" breaks
    /// the line) as the active option view; the script's next options become its buttons.
    static void YarnConfirmation(std::string message);
    /// "ActBreak": stops the music, counts the episode's section up and, unless the automated
    /// playthrough is on, takes a save point at the start of `next_node` in `location` and holds
    /// the script while it asks whether to save. The script moves on to `next_node` itself.
    static Sequence YarnActBreak(std::string next_node, std::string location);

    /// "TitleCard": hides the dialogue and holds the script while "Title Card" shows `title`.
    static Sequence YarnTitleCard(std::string title);
    /// "CharIntro": unlocks the character's profile, records the command's place as the script
    /// position, and introduces the character between two screen wipes.
    static Sequence YarnCharIntro(std::string char_name);
    /// "ShowPainting": through black, opens "Painting" with the picture at `image_path`.
    static Sequence ShowPainting(std::string image_path);
    /// "HidePainting": through black, destroys the painting. Without one shown it only fades
    /// (and says so in the log).
    static Sequence HidePainting();

    // --- script commands of trials (GUILoaderTrialCommands.cpp) ------------------------------

    /// "Typewriter": hides the dialogue and types the headline on "Typewriter", then holds the
    /// script one second more. The record keeps the headline with "[" and "]" made "<" and ">".
    /// A headline without words is reported and nothing is shown.
    static Sequence YarnTypewriter(std::string message);
    /// "DeduceTypewriter": as "Typewriter" on "Deduction Typewriter", for a deduction's question,
    /// which the record keeps as `deduction`.
    static Sequence YarnDeduceTypewriter(std::string message);
    /// "PresentPrompt": records the command's place as the script position, hides the dialogue,
    /// lets the headline hover and opens "Present Prompt" as the active option view.
    static Sequence YarnPresentPrompt();
    /// "StartArgument": hides the dialogue, removes the bars of an earlier argument and opens
    /// "Argument HP" for an opponent of `enemy_hp` points.
    static Sequence YarnStartArgument(std::string enemy_name, int enemy_hp);
    /// "CorneredWitness": as "StartArgument", with the cornered witness's music and clip.
    static Sequence YarnStartCorneredWitness(std::string enemy_name, int enemy_hp);
    /// "EndArgument": the same as "EndArgumentKeepMusic"; neither touches the music.
    static Sequence YarnEndArgument();
    /// "EndArgumentKeepMusic": removes the bars, the hovering headline and the argument
    /// profile. Without bars on screen it is reported and the rest still happens.
    static Sequence YarnEndArgumentKeepMusic();
    /// "LoadArgueProfile": opens "Argument Profile" with `desc` ("/n" breaks the line).
    static Sequence LoadArgueProfile(std::string desc);
    /// "UnloadArgueProfile": hides the argument profile; without one it is reported.
    static Sequence UnloadArgueProfile();
    /// Lets a live "Typewriter" headline hover above a prompt; ends at once without one.
    static Sequence HoverTypewriter();

    // --- script commands of reasoning scenes (GUILoaderTrialCommands.cpp) -------------------

    /// "Deduction": keeps `message` as the record's question, removes the question's
    /// typewriter, and opens "Deduction" ("[" and "]" in the question made "<" and ">") as the
    /// active option view. A deduction still on screen is replaced.
    static Sequence LoadDeduction(std::string message);
    /// "ClearDeductionFields": no field is set; the automated walk starts afresh.
    static void YarnClearDeductionFields();
    /// "SetDeductionField": field `index` offers the ","-separated `fields` and starts at a
    /// random one; the record keeps "index|fields". A negative index, one of MAX_DEDUCTION_FIELDS
    /// or more, or no choices at all is reported and sets nothing.
    static void YarnSetDeductionFields(int index, std::string fields);
    /// The number of fields a deduction may set.
    static constexpr int MAX_DEDUCTION_FIELDS = 32;
    /// "InterpretPrompt": records the command's place, hides the dialogue but keeps its thoughts,
    /// lets the headline hover, shows `thought` as a new thought and the emotions `emotions`
    /// names ("Happy", "Sad", "Angry", "Scared" or "Fear", case counts), then opens "Interpret
    /// Prompt" as the active option view.
    static Sequence YarnInterpretPrompt(std::string thought, std::string emotions);
    /// "ElocutionPrompt": as "PresentPrompt" with "Elocution Prompt".
    static Sequence YarnElocutionPrompt();
    /// "LoadPsychProfile": opens the profile for this location with `max_points` to fill.
    static Sequence LoadPsychProfile(int max_points);
    /// "UnloadPsychProfile": the record has no profile any more; a profile on screen goes.
    static Sequence UnloadPsychProfile();
    /// "ShowPsychProfile": opens the profile again with the record's fill.
    static Sequence ShowPsychProfile();
    /// "HidePsychProfile": takes the profile off screen; it comes back with its location.
    static Sequence HidePsychProfile();
    /// "LoadInsightGauge": opens the gauge with `max_points` to fill, from 0.
    static Sequence LoadInsightGauge(int max_points);
    /// "UnloadInsightGauge": takes the gauge away (the record keeps its points); without one
    /// (a restored game has none) it only notes that in the log.
    static Sequence UnloadInsightGauge();
    /// "BattleMap": opens "Battle Map" with the picture at `map_path` over a grid of
    /// `grid_width` by `grid_height`. A picture the content lacks is reported and the map shows
    /// without it.
    static Sequence BattleMap(std::string map_path, int grid_width, int grid_height);
    /// "UnloadBattleMap": takes the map and its tokens away; without one (a restored game has
    /// none) it only notes that in the log.
    static Sequence UnloadBattleMap();

    /// The answer to the act break's save question: starts ActBreakRoutine on this loader.
    void ActBreakResolve(int param);
    /// "No" (param != 0) ends the wait on the next frame; "Yes" (0) opens "Save Load" and ends
    /// the wait one frame after that screen has gone.
    Sequence ActBreakRoutine(int param);

    /// The container instances are created under.
    Object* Container() const;

protected:
    void OnCreate() override;

private:
    /// Index of the first record named `guiname`, or -1.
    int Find(const std::string& guiname) const;
    static void Mark(Object* element, const std::string& name);
};

} // namespace corvane::game
