// The loader's script commands for trials: the typewriter headlines, the present prompt, the
// argument with its health bars and profile, and the reasoning scenes (deduction, interpret and
// elocution prompts, psychological profile, insight gauge, battle map). Each command does its own
// part (what it loads, what it writes into the live record, what it waits for); the elements do the
// rest.

#include "game/gui/GUILoader.h"

#include "engine/core/Object.h"
#include "engine/gui/Text.h"
#include "engine/services/Log.h"
#include "engine/services/Random.h"
#include "game/audio/MusicHandler.h"
#include "game/audio/VideoHandler.h"
#include "game/dialogue/Axiom.h"
#include "game/dialogue/LineLoader.h"
#include "game/dialogue/ScriptBindings.h"
#include "game/dialogue/YarnOptionViewGUI.h"
#include "game/gui/GUIElementInstance.h"
#include "game/gui/MainToolbar.h"
#include "game/gui/TypewriterDisplay.h"
#include "game/stage/EmotionDisplay.h"
#include "game/stage/LocationDisplay.h"
#include "game/stage/LocationSprite.h"
#include "game/state/CorvaneException.h"
#include "game/state/GameStateHandler.h"
#include "game/trial/ArgumentHealthBars.h"
#include "game/trial/ArgumentProfile.h"
#include "game/trial/BattleMapDisplay.h"
#include "game/trial/DeductionGUI.h"
#include "game/trial/ElocutionGUI.h"
#include "game/trial/InsightGauge.h"
#include "game/trial/InterpretGUI.h"
#include "game/trial/PresentPrompt.h"
#include "game/trial/PsychologicalProfile.h"
#include "game/trial/ScriptFault.h"
#include "game/trial/ThoughtTestimonyGUI.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace corvane::game {

namespace {

// Runs the trial commands as sequences that the script waits on. A command that opens something
// asks GUILoader::ForCommand for the loader and ends quietly without one, loads its element, finds
// the component on it through Part, fills it in and awaits its Show(). A command that closes
// something looks the element up while it is live and awaits its Hide(). What must outlast the
// element goes into the live GameState, while the static instance pointers name the view now on
// screen. Components used across a wait are mostly held in a Ref, which reads as none once its
// object is destroyed.
void HideDialogue() {
    Axiom::SetDialogueActive(false, false);
}

// Scripts write rich-text tags with square brackets.
std::string AngleBrackets(std::string text) {
    // The replacement is character by character, with no check that the brackets form a tag:
    // "[b]Who?[/b]" becomes "<b>Who?</b>", and a lone bracket is turned as well.
    std::replace(text.begin(), text.end(), '[', '<');
    std::replace(text.begin(), text.end(), ']', '>');
    return text;
}

// Turns the two characters "/n" into one line break, so "Age: 30/nCook" becomes two lines. After a
// replacement the search goes on at at + 1, the character right behind the new break, so "/n/n"
// gives two breaks.
std::string WithLineBreaks(std::string text) {
    for (size_t at = text.find("/n"); at != std::string::npos; at = text.find("/n", at + 1))
        text.replace(at, 2, "\n");
    return text;
}

// Empty text counts as blank, because all_of is true for an empty range. The unsigned char
// matters: isspace is undefined for negative values, which the bytes of accented letters can be
// where char is signed.
bool IsBlank(const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](unsigned char c) { return std::isspace(c) != 0; });
}

// Turns a template without the expected component into an exception that names both, so callers
// use the result without a null check. The element itself must not be null. The type text serves
// only the message.
template <class T> T* Part(Object* element, const char* guiname, const char* type) {
    T* part = element->GetComponentInChildren<T>();
    if (!part)
        throw CorvaneException(std::string("The GUI \"") + guiname + "\" has no " + type +
                               " on its template.");
    return part;
}

// The T of a live element, or nullptr.
template <class T> T* LivePart(const char* guiname) {
    // Unlike Part, nothing here is an error: no loader, no live element and no such component all
    // give nullptr, and the caller decides whether that deserves a report.
    GUILoader* loader = GUILoader::instance.Get();
    Object* element = loader ? loader->GetGUIElement(guiname) : nullptr;
    return element ? element->GetComponentInChildren<T>() : nullptr;
}

// Types a headline, with shown going into the record and typed going to the display. Both strings
// are taken by value because the sequence outlives the call that made it. The two names are kept
// as bare pointers, so they must be literals or live as long as the sequence.
Sequence TypeHeadline(const char* command, const char* guiname, std::string shown,
                      std::string typed, bool deduction) {
    HideDialogue();
    GUILoader* loader = GUILoader::ForCommand(command);
    if (!loader)
        co_return;
    Ref<TypewriterDisplay> display(
        Part<TypewriterDisplay>(loader->LoadGUIElement(guiname), guiname, "TypewriterDisplay"));
    // The record is written before the typing starts, so it already holds the new headline during
    // the animation. An ordinary headline also begins as not hovered, whatever the last one was.
    GameState& state = GameStateHandler::Live();
    if (deduction) {
        state.deduction = shown;
    } else {
        state.typewriter = shown;
        state.typewriterHovered = false;
    }
    co_await display->Typeout(typed);
    co_await WaitSeconds(loader->oneSecondWait);
}

// Follows the chain from loader to toolbar to button and does nothing if a link is missing.
// StartDuel hides the button, and YarnEndArgumentKeepMusic brings it back.
void ShowSaveButton(bool show) {
    if (GUILoader* loader = GUILoader::instance.Get())
        if (Object* element = loader->FindLoaded(GUILoader::TOOLBAR))
            if (auto* toolbar = element->GetComponent<MainToolbar>())
                if (Object* save = toolbar->saveButton.Get())
                    save->SetActive(show);
}

// The shared opening of both kinds of argument. The steps run strictly in turn: the old bars
// leave, the music starts, the clip plays to its end, and only then do the new bars load. One
// name, musicAndClip, picks both the track and the clip.
Sequence StartDuel(const char* command, std::string enemy_name, int enemy_hp,
                   const char* musicAndClip) {
    HideDialogue();
    ShowSaveButton(false);
    // Bars already marked as destroyed are skipped, so Hide() is not run on something that is on
    // its way out.
    if (ArgumentHealthBars* old = ArgumentHealthBars::instance.Get(); old && !old->IsDestroyed())
        co_await old->Hide();
    if (MusicHandler* music = MusicHandler::instance.Get())
        music->PlayMusic(musicAndClip, false);
    if (Ref<VideoHandler> video = VideoHandler::instance; video)
        co_await video->PlayVideo(video->GetVideo(musicAndClip), false);
    // Fetched only after the waits above, so no loader pointer is carried over the frames they
    // take.
    GUILoader* loader = GUILoader::ForCommand(command);
    if (!loader)
        co_return;
    auto* bars = Part<ArgumentHealthBars>(loader->LoadGUIElement(GUILoader::ARGUMENT_HP),
                                          GUILoader::ARGUMENT_HP, "ArgumentHealthBars");
    ArgumentHealthBars::instance = bars;
    // The enemy's name and points are set before the one-frame wait, so the bars are filled in by
    // the time the script goes on.
    bars->InitializeEnemy(enemy_name, enemy_hp);
    co_await WaitFrame();
}

// A sequence that ends at once, for the plain functions below that must return a Sequence even
// when they refuse their input.
Sequence Nothing() {
    co_return;
}

} // namespace

// This is not a coroutine itself, so the flag is cleared and the message checked at the call, not
// when the returned sequence runs. autoOptionInit is cleared even if the headline then proves
// blank.
Sequence GUILoader::YarnTypewriter(std::string message) {
    if (GameState* state = GameStateHandler::LiveOrNone())
        state->autoOptionInit = false;
    if (IsBlank(message)) {
        ReportScriptFault("Typewriter: the headline has no words; nothing is typed");
        return Nothing();
    }
    // The converted copy must be made before message is moved from. For "[i]Lie[/i]" the record
    // gets "<i>Lie</i>", while Typeout receives the text with its square brackets.
    std::string shown = AngleBrackets(message);
    return TypeHeadline("Typewriter", TYPEWRITER, std::move(shown), std::move(message), false);
}

// Differs from YarnTypewriter in that the display gets the converted text too, the record's
// deduction is written in place of its typewriter, and autoOptionInit is left alone.
Sequence GUILoader::YarnDeduceTypewriter(std::string message) {
    if (IsBlank(message)) {
        ReportScriptFault("DeduceTypewriter: the question has no words; nothing is typed");
        return Nothing();
    }
    std::string converted = AngleBrackets(message);
    return TypeHeadline("DeduceTypewriter", DEDUCTION_TYPEWRITER, converted, converted, true);
}

// Ends at once when no headline is on screen, so the prompts can await it without checking first.
Sequence GUILoader::HoverTypewriter() {
    if (TypewriterDisplay* display = LivePart<TypewriterDisplay>(TYPEWRITER))
        co_await display->HoverText();
}

Sequence GUILoader::YarnPresentPrompt() {
    // The position is saved before the first wait, so it is on record however long the headline
    // and the prompt take to appear.
    if (LineLoader* lines = LineLoader::instance.Get())
        lines->SaveCommandPosition("PresentPrompt");
    HideDialogue();
    co_await HoverTypewriter();
    GUILoader* loader = GUILoader::ForCommand("PresentPrompt");
    if (!loader)
        co_return;
    Ref<PresentPrompt> prompt(Part<PresentPrompt>(loader->LoadGUIElement(PRESENT_PROMPT),
                                                  PRESENT_PROMPT, "PresentPrompt"));
    co_await prompt->Show();
    // Show() spans frames in which the prompt may be destroyed, and the Ref then reads as none.
    // The handler gets the prompt only once it is fully shown.
    if (prompt)
        if (OptionHandler* handler = OptionHandler::instance.Get())
            handler->activeOptionView = prompt.Get();
}

Sequence GUILoader::YarnStartArgument(std::string enemy_name, int enemy_hp) {
    return StartDuel("StartArgument", std::move(enemy_name), enemy_hp, "Argument");
}

// Only the track and clip, "Cornered Witness", set this apart from StartArgument. The first string
// is the command's name as registered below, without the space.
Sequence GUILoader::YarnStartCorneredWitness(std::string enemy_name, int enemy_hp) {
    return StartDuel("CorneredWitness", std::move(enemy_name), enemy_hp, "Cornered Witness");
}

// Clears up after an argument one element at a time, each Hide() finishing before the next begins.
// A missing headline or profile is passed over in silence.
Sequence GUILoader::YarnEndArgumentKeepMusic() {
    ShowSaveButton(true);
    // Missing bars are reported only when PointsSaved() is false as well. Either way the headline
    // and the profile are still dealt with.
    if (Ref<ArgumentHealthBars> bars = ArgumentHealthBars::instance; bars && !bars->IsDestroyed())
        co_await bars->Hide();
    else if (!ArgumentHealthBars::PointsSaved())
        ReportScriptFault("EndArgument: no argument is open (no health bars on screen)");
    if (Ref<TypewriterDisplay> display(LivePart<TypewriterDisplay>(TYPEWRITER)); display)
        co_await display->RemoveHover();
    if (Ref<ArgumentProfile> profile(LivePart<ArgumentProfile>(ARGUE_PROFILE)); profile)
        co_await profile->Hide();
    co_await WaitFrame();
}

// Both end commands share one sequence, so a change to it reaches both.
Sequence GUILoader::YarnEndArgument() {
    return YarnEndArgumentKeepMusic();
}

Sequence GUILoader::LoadArgueProfile(std::string desc) {
    GUILoader* loader = GUILoader::ForCommand("LoadArgueProfile");
    if (!loader)
        co_return;
    Ref<ArgumentProfile> profile(Part<ArgumentProfile>(loader->LoadGUIElement(ARGUE_PROFILE),
                                                       ARGUE_PROFILE, "ArgumentProfile"));
    // The text goes in before Show(), so the profile appears with its description already in
    // place. A template without that text still shows.
    if (Text* text = profile->profileDesc.Get())
        text->SetText(WithLineBreaks(desc));
    co_await profile->Show();
}

// A missing profile is reported here, though YarnEndArgumentKeepMusic accepts it: this command has
// nothing else to do.
Sequence GUILoader::UnloadArgueProfile() {
    Ref<ArgumentProfile> profile(LivePart<ArgumentProfile>(ARGUE_PROFILE));
    if (!profile) {
        ReportScriptFault("UnloadArgueProfile: no argument profile is on screen");
        co_return;
    }
    co_await profile->Hide();
}

// --- reasoning scenes ----------------------------------------------------------------------

namespace {

// Opens a prompt of `guiname` as "PresentPrompt" opens its own: the command's place recorded,
// the dialogue hidden, the headline hovering, the prompt shown and then made the active view.
template <class T> Sequence OpenPrompt(const char* command, const char* guiname, const char* type) {
    if (LineLoader* lines = LineLoader::instance.Get())
        lines->SaveCommandPosition(command);
    HideDialogue();
    co_await GUILoader::HoverTypewriter();
    GUILoader* loader = GUILoader::ForCommand(command);
    if (!loader)
        co_return;
    // T must have a Show() sequence and be usable as the handler's activeOptionView.
    Ref<T> prompt(Part<T>(loader->LoadGUIElement(guiname), guiname, type));
    co_await prompt->Show();
    if (prompt)
        if (OptionHandler* handler = OptionHandler::instance.Get())
            handler->activeOptionView = prompt.Get();
}

// The live instance of a registered element, or nullptr (also when the registry lacks it).
Object* LoadedElementOrNone(const char* guiname) {
    // Reads the registry records directly, comparing names exactly. LiveInstance() leaves out an
    // instance about to be destroyed, so such an element counts as not loaded.
    GUILoader* loader = GUILoader::instance.Get();
    if (!loader)
        return nullptr;
    for (const LoadableGUI& record : loader->guiElements)
        if (record.name == guiname)
            return record.LiveInstance();
    return nullptr;
}

// Loads `guiname` afresh; an instance still on screen goes, so that loading twice shows one.
Object* LoadReplacing(GUILoader& loader, const char* guiname) {
    // The old instance is destroyed outright, without its Hide(), so the replacement does not wait
    // for a closing animation. It has to be looked up before the load, because the record has room
    // for one instance only.
    if (Object* old = LoadedElementOrNone(guiname))
        Object::Destroy(old);
    return loader.LoadGUIElement(guiname);
}

// Choices are separated by commas, so "knife,rope,poison" has two commas and three choices. Empty
// text would count as one choice, which is why the caller rejects blank fields first.
size_t CountChoices(const std::string& fields) {
    return size_t(std::count(fields.begin(), fields.end(), ',')) + 1;
}

} // namespace

Sequence GUILoader::LoadDeduction(std::string message) {
    // The record keeps the message as the script wrote it. The brackets are converted only for the
    // question text on screen.
    GameStateHandler::Live().deduction = message;
    // The typed headline goes at once, since the deduction view has a question text of its own.
    if (Object* typewriter = LoadedElementOrNone(DEDUCTION_TYPEWRITER))
        Object::Destroy(typewriter);
    // The same deduction loaded again (a script resumed before its "Deduction") replaces the
    // one on screen rather than stacking a second one under it.
    if (DeductionGUI* old = DeductionGUI::instance.Get(); old && !old->IsDestroyed())
        GUIElementInstance::DestroyElement(old);
    GUILoader* loader = GUILoader::ForCommand("Deduction");
    if (!loader)
        co_return;
    Ref<DeductionGUI> view(
        Part<DeductionGUI>(loader->LoadGUIElement(DEDUCTION), DEDUCTION, "DeductionGUI"));
    // In contrast to the prompts, the deduction becomes the active view before Show(), so it is
    // already active while it appears.
    DeductionGUI::instance = view.Get();
    if (OptionHandler* handler = OptionHandler::instance.Get())
        handler->activeOptionView = view.Get();
    if (Text* question = view->question.Get())
        question->SetText(AngleBrackets(message));
    co_await view->Show();
    co_await WaitFrame();
}

// The list the view reads and the list in the record describe the same fields, so they are emptied
// together. Without this before a new deduction, higher-numbered fields of the last one would
// remain, because YarnSetDeductionFields only adds or overwrites.
void GUILoader::YarnClearDeductionFields() {
    GameState& state = GameStateHandler::Live();
    state.autoOptionInit = false;
    DeductionGUI::loadedDeductions.clear();
    state.deductionFields.clear();
}

void GUILoader::YarnSetDeductionFields(int index, std::string fields) {
    // The index later sizes a list and addresses it, so it is checked before anything is written;
    // a refused command leaves both lists untouched.
    if (index < 0 || index >= MAX_DEDUCTION_FIELDS) {
        ReportScriptFault("SetDeductionField: field " + std::to_string(index) +
                          " is outside the fields a deduction can have (0 to " +
                          std::to_string(MAX_DEDUCTION_FIELDS - 1) + "); nothing is set");
        return;
    }
    if (IsBlank(fields)) {
        ReportScriptFault("SetDeductionField: field " + std::to_string(index) +
                          " has no choices; nothing is set");
        return;
    }
    // The record's entry joins index and choices with a bar: field 1 with "knife,rope" is stored
    // as "1|knife,rope". Entries are appended in the order of the commands, not sorted by index.
    GameStateHandler::Live().deductionFields.push_back(std::to_string(index) + "|" + fields);
    auto& loaded = DeductionGUI::loadedDeductions;
    // Fields may be set in any order, so the list grows with empty entries up to the index.
    // Setting field 2 first gives three entries, with 0 and 1 left without choices until their own
    // commands come.
    while (loaded.size() <= size_t(index))
        loaded.emplace_back(std::nullopt, 0);
    // The field gets a random start. For "knife,rope,poison" the bounds handed to Range are 0 and
    // 3.
    const int start = Random::Range(0, int(CountChoices(fields)));
    loaded[size_t(index)] = {fields, start};
}

// Follows the same steps as OpenPrompt but is written out, because it passes another second flag
// to SetDialogueActive and must set the thought and emotions between loading and showing.
Sequence GUILoader::YarnInterpretPrompt(std::string thought, std::string emotions) {
    if (LineLoader* lines = LineLoader::instance.Get())
        lines->SaveCommandPosition("InterpretPrompt");
    Axiom::SetDialogueActive(false, true);
    co_await HoverTypewriter();
    GUILoader* loader = GUILoader::ForCommand("InterpretPrompt");
    if (!loader)
        co_return;
    Ref<InterpretGUI> prompt(Part<InterpretGUI>(loader->LoadGUIElement(INTERPRET_PROMPT),
                                                INTERPRET_PROMPT, "InterpretGUI"));
    ThoughtTestimonyGUI::ShowThought(thought);
    // Looks for each word anywhere in the text, with case counting. "Happy,Angry" gives true,
    // false, true, false; "happy" gives nothing; "Scared" and "Fear" both switch on the fourth.
    const auto names = [&](const char* word) { return emotions.find(word) != std::string::npos; };
    if (EmotionDisplay* display = EmotionDisplay::instance.Get())
        display->SetEmotions(names("Happy"), names("Sad"), names("Angry"),
                             names("Scared") || names("Fear"));
    co_await prompt->Show();
    if (prompt)
        if (OptionHandler* handler = OptionHandler::instance.Get())
            handler->activeOptionView = prompt.Get();
}

Sequence GUILoader::YarnElocutionPrompt() {
    return OpenPrompt<ElocutionGUI>("ElocutionPrompt", ELOCUTION_PROMPT, "ElocutionGUI");
}

// Starts a new count for the current location. The record is written even when no element could be
// loaded, so the points have their limit with or without a profile on screen.
Sequence GUILoader::LoadPsychProfile(int max_points) {
    GUILoader* loader = GUILoader::ForCommand("LoadPsychProfile");
    Object* element = loader ? LoadReplacing(*loader, PSYCH_PROFILE) : nullptr;
    GameState& state = GameStateHandler::Live();
    state.psychValue = 0;
    state.psychMax = max_points;
    state.psychLocation = LocationDisplay::CurrentLocationName();
    if (!element)
        co_return;
    Ref<PsychologicalProfile> profile(
        Part<PsychologicalProfile>(element, PSYCH_PROFILE, "PsychologicalProfile"));
    PsychologicalProfile::instance = profile.Get();
    co_await profile->Show();
}

// Ends the count as well as the display: the record is cleared first, and having no profile on
// screen is no error.
Sequence GUILoader::UnloadPsychProfile() {
    GameState& state = GameStateHandler::Live();
    state.psychValue = 0;
    state.psychMax = 0;
    state.psychLocation.clear();
    if (Ref<PsychologicalProfile> profile(PsychologicalProfile::Live()); profile)
        co_await profile->Hide();
}

// Puts the profile back without touching the record, so the points gathered since LoadPsychProfile
// stand.
Sequence GUILoader::ShowPsychProfile() {
    GUILoader* loader = GUILoader::ForCommand("ShowPsychProfile");
    if (!loader)
        co_return;
    Ref<PsychologicalProfile> profile(Part<PsychologicalProfile>(
        LoadReplacing(*loader, PSYCH_PROFILE), PSYCH_PROFILE, "PsychologicalProfile"));
    PsychologicalProfile::instance = profile.Get();
    co_await profile->Show();
}

// Takes the profile off the screen and leaves the record alone, which is what lets
// ShowPsychProfile bring it back.
Sequence GUILoader::HidePsychProfile() {
    if (Ref<PsychologicalProfile> profile(PsychologicalProfile::Live()); profile)
        co_await profile->Hide();
}

Sequence GUILoader::LoadInsightGauge(int max_points) {
    GUILoader* loader = GUILoader::ForCommand("LoadInsightGauge");
    Object* element = loader ? LoadReplacing(*loader, INSIGHT_GAUGE) : nullptr;
    // As with the profile, the record is reset before the check for an element, so it is set even
    // when nothing can be shown.
    GameState& state = GameStateHandler::Live();
    state.insight = 0;
    state.insightMax = max_points;
    if (!element)
        co_return;
    Ref<InsightGauge> gauge(Part<InsightGauge>(element, INSIGHT_GAUGE, "InsightGauge"));
    InsightGauge::instance = gauge.Get();
    co_await gauge->Show();
}

Sequence GUILoader::UnloadInsightGauge() {
    // Absence is logged as information, not as a script fault. The insight values in the record
    // are not changed here.
    Ref<InsightGauge> gauge(LivePart<InsightGauge>(INSIGHT_GAUGE));
    // A restored game has no gauge (it is not rebuilt from the record).
    if (!gauge) {
        Log::Once("unload-insight-none", "UnloadInsightGauge: no insight gauge is on screen",
                  Log::Level::Info);
        co_return;
    }
    co_await gauge->Hide();
}

Sequence GUILoader::BattleMap(std::string map_path, int grid_width, int grid_height) {
    GUILoader* loader = GUILoader::ForCommand("BattleMap");
    if (!loader)
        co_return;
    Ref<BattleMapDisplay> map(
        Part<BattleMapDisplay>(LoadReplacing(*loader, BATTLE_MAP), BATTLE_MAP, "BattleMapDisplay"));
    BattleMapDisplay::instance = map.Get();
    const AssetPath sprite = LocationSprite(map_path, "the battle map");
    // A missing picture is reported but does not stop the command: the map is still laid out with
    // the given width and height.
    if (sprite.Empty())
        ReportScriptFault("BattleMap: the picture \"" + map_path +
                          "\" does not exist; the map shows without it");
    // The contents are set before Show(), so the map does not appear empty first.
    map->LoadBattleMap(sprite, grid_width, grid_height);
    co_await map->Show();
}

Sequence GUILoader::UnloadBattleMap() {
    Ref<BattleMapDisplay> map(LivePart<BattleMapDisplay>(BATTLE_MAP));
    // A restored game has no map (it is not rebuilt from the record).
    if (!map) {
        Log::Once("unload-battle-map-none", "UnloadBattleMap: no battle map is on screen",
                  Log::Level::Info);
        co_return;
    }
    co_await map->Hide();
}

// The strings are the names scripts use, and some differ from their methods, such as "Deduction"
// for LoadDeduction. The names given to ForCommand and SaveCommandPosition repeat them, so a
// renamed command must be changed in both places.
CORVANE_SCRIPT_COMMAND("Typewriter", GUILoader::YarnTypewriter);
CORVANE_SCRIPT_COMMAND("DeduceTypewriter", GUILoader::YarnDeduceTypewriter);
CORVANE_SCRIPT_COMMAND("PresentPrompt", GUILoader::YarnPresentPrompt);
CORVANE_SCRIPT_COMMAND("StartArgument", GUILoader::YarnStartArgument);
CORVANE_SCRIPT_COMMAND("CorneredWitness", GUILoader::YarnStartCorneredWitness);
CORVANE_SCRIPT_COMMAND("EndArgument", GUILoader::YarnEndArgument);
CORVANE_SCRIPT_COMMAND("EndArgumentKeepMusic", GUILoader::YarnEndArgumentKeepMusic);
CORVANE_SCRIPT_COMMAND("LoadArgueProfile", GUILoader::LoadArgueProfile);
CORVANE_SCRIPT_COMMAND("UnloadArgueProfile", GUILoader::UnloadArgueProfile);

CORVANE_SCRIPT_COMMAND("Deduction", GUILoader::LoadDeduction);
CORVANE_SCRIPT_COMMAND("ClearDeductionFields", GUILoader::YarnClearDeductionFields);
CORVANE_SCRIPT_COMMAND("SetDeductionField", GUILoader::YarnSetDeductionFields);
CORVANE_SCRIPT_COMMAND("InterpretPrompt", GUILoader::YarnInterpretPrompt);
CORVANE_SCRIPT_COMMAND("ElocutionPrompt", GUILoader::YarnElocutionPrompt);
CORVANE_SCRIPT_COMMAND("LoadPsychProfile", GUILoader::LoadPsychProfile);
CORVANE_SCRIPT_COMMAND("UnloadPsychProfile", GUILoader::UnloadPsychProfile);
CORVANE_SCRIPT_COMMAND("ShowPsychProfile", GUILoader::ShowPsychProfile);
CORVANE_SCRIPT_COMMAND("HidePsychProfile", GUILoader::HidePsychProfile);
CORVANE_SCRIPT_COMMAND("LoadInsightGauge", GUILoader::LoadInsightGauge);
CORVANE_SCRIPT_COMMAND("UnloadInsightGauge", GUILoader::UnloadInsightGauge);
CORVANE_SCRIPT_COMMAND("BattleMap", GUILoader::BattleMap);
CORVANE_SCRIPT_COMMAND("UnloadBattleMap", GUILoader::UnloadBattleMap);

} // namespace corvane::game
