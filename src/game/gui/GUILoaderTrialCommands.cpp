// The loader's script commands for trials: the typewriter headlines, the present prompt and
// the argument with its health bars and profile. Each command does its own part (what it loads,
// what it writes into the live record, what it waits for); the elements do the rest.

#include "game/gui/GUILoader.h"

#include "engine/core/Object.h"
#include "engine/gui/Text.h"
#include "engine/services/Log.h"
#include "game/audio/MusicHandler.h"
#include "game/audio/VideoHandler.h"
#include "game/dialogue/Axiom.h"
#include "game/dialogue/LineLoader.h"
#include "game/dialogue/ScriptBindings.h"
#include "game/dialogue/YarnOptionViewGUI.h"
#include "game/gui/MainToolbar.h"
#include "game/gui/TypewriterDisplay.h"
#include "game/state/CorvaneException.h"
#include "game/state/GameStateHandler.h"
#include "game/trial/ArgumentHealthBars.h"
#include "game/trial/ArgumentProfile.h"
#include "game/trial/PresentPrompt.h"
#include "game/trial/ScriptFault.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace corvane::game {

namespace {

GUILoader* Loader(const char* command) {
    GUILoader* loader = GUILoader::instance.Get();
    if (!loader)
        Log::Once(std::string("trial-no-gui-loader:") + command,
                  std::string("no GUI loader in the scene; \"") + command + "\" shows nothing");
    return loader;
}

void HideDialogue() {
    Axiom::SetDialogueActive(false, false);
}

// Scripts write rich-text tags with square brackets.
std::string AngleBrackets(std::string text) {
    std::replace(text.begin(), text.end(), '[', '<');
    std::replace(text.begin(), text.end(), ']', '>');
    return text;
}

std::string WithLineBreaks(std::string text) {
    for (size_t at = text.find("/n"); at != std::string::npos; at = text.find("/n", at + 1))
        text.replace(at, 2, "\n");
    return text;
}

bool IsBlank(const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](unsigned char c) { return std::isspace(c) != 0; });
}

template <class T> T* Part(Object* element, const char* guiname, const char* type) {
    T* part = element->GetComponentInChildren<T>();
    if (!part)
        throw CorvaneException(std::string("The GUI \"") + guiname + "\" has no " + type +
                               " on its template.");
    return part;
}

// The T of a live element, or nullptr.
template <class T> T* LivePart(const char* guiname) {
    GUILoader* loader = GUILoader::instance.Get();
    Object* element = loader ? loader->GetGUIElement(guiname) : nullptr;
    return element ? element->GetComponentInChildren<T>() : nullptr;
}

Sequence TypeHeadline(const char* command, const char* guiname, std::string shown,
                      std::string typed, bool deduction) {
    HideDialogue();
    GUILoader* loader = Loader(command);
    if (!loader)
        co_return;
    Ref<TypewriterDisplay> display(
        Part<TypewriterDisplay>(loader->LoadGUIElement(guiname), guiname, "TypewriterDisplay"));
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

void ShowSaveButton(bool show) {
    if (GUILoader* loader = GUILoader::instance.Get())
        if (Object* element = loader->FindLoaded(GUILoader::TOOLBAR))
            if (auto* toolbar = element->GetComponent<MainToolbar>())
                if (Object* save = toolbar->saveButton.Get())
                    save->SetActive(show);
}

Sequence StartDuel(const char* command, std::string enemy_name, int enemy_hp,
                   const char* musicAndClip) {
    HideDialogue();
    ShowSaveButton(false);
    if (ArgumentHealthBars* old = ArgumentHealthBars::instance.Get(); old && !old->IsDestroyed())
        co_await old->Hide();
    if (MusicHandler* music = MusicHandler::instance.Get())
        music->PlayMusic(musicAndClip, false);
    if (Ref<VideoHandler> video = VideoHandler::instance; video)
        co_await video->PlayVideo(video->GetVideo(musicAndClip), false);
    GUILoader* loader = Loader(command);
    if (!loader)
        co_return;
    auto* bars = Part<ArgumentHealthBars>(loader->LoadGUIElement(GUILoader::ARGUMENT_HP),
                                          GUILoader::ARGUMENT_HP, "ArgumentHealthBars");
    ArgumentHealthBars::instance = bars;
    bars->InitializeEnemy(enemy_name, enemy_hp);
    co_await WaitFrame();
}

Sequence Nothing() {
    co_return;
}

} // namespace

Sequence GUILoader::YarnTypewriter(std::string message) {
    if (GameState* state = GameStateHandler::LiveOrNone())
        state->autoOptionInit = false;
    if (IsBlank(message)) {
        ReportScriptFault("Typewriter: the headline has no words; nothing is typed");
        return Nothing();
    }
    std::string shown = AngleBrackets(message);
    return TypeHeadline("Typewriter", TYPEWRITER, std::move(shown), std::move(message), false);
}

Sequence GUILoader::YarnDeduceTypewriter(std::string message) {
    if (IsBlank(message)) {
        ReportScriptFault("DeduceTypewriter: the question has no words; nothing is typed");
        return Nothing();
    }
    std::string converted = AngleBrackets(message);
    return TypeHeadline("DeduceTypewriter", DEDUCTION_TYPEWRITER, converted, converted, true);
}

Sequence GUILoader::HoverTypewriter() {
    if (TypewriterDisplay* display = LivePart<TypewriterDisplay>(TYPEWRITER))
        co_await display->HoverText();
}

Sequence GUILoader::YarnPresentPrompt() {
    if (LineLoader* lines = LineLoader::instance.Get())
        lines->SaveCommandPosition("PresentPrompt");
    HideDialogue();
    co_await HoverTypewriter();
    GUILoader* loader = Loader("PresentPrompt");
    if (!loader)
        co_return;
    Ref<PresentPrompt> prompt(Part<PresentPrompt>(loader->LoadGUIElement(PRESENT_PROMPT),
                                                  PRESENT_PROMPT, "PresentPrompt"));
    co_await prompt->Show();
    if (prompt)
        if (OptionHandler* handler = OptionHandler::instance.Get())
            handler->activeOptionView = prompt.Get();
}

Sequence GUILoader::YarnStartArgument(std::string enemy_name, int enemy_hp) {
    return StartDuel("StartArgument", std::move(enemy_name), enemy_hp, "Argument");
}

Sequence GUILoader::YarnStartCorneredWitness(std::string enemy_name, int enemy_hp) {
    return StartDuel("CorneredWitness", std::move(enemy_name), enemy_hp, "Cornered Witness");
}

Sequence GUILoader::YarnEndArgumentKeepMusic() {
    ShowSaveButton(true);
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

Sequence GUILoader::YarnEndArgument() {
    return YarnEndArgumentKeepMusic();
}

Sequence GUILoader::LoadArgueProfile(std::string desc) {
    GUILoader* loader = Loader("LoadArgueProfile");
    if (!loader)
        co_return;
    Ref<ArgumentProfile> profile(Part<ArgumentProfile>(loader->LoadGUIElement(ARGUE_PROFILE),
                                                       ARGUE_PROFILE, "ArgumentProfile"));
    if (Text* text = profile->profileDesc.Get())
        text->SetText(WithLineBreaks(desc));
    co_await profile->Show();
}

Sequence GUILoader::UnloadArgueProfile() {
    Ref<ArgumentProfile> profile(LivePart<ArgumentProfile>(ARGUE_PROFILE));
    if (!profile) {
        ReportScriptFault("UnloadArgueProfile: no argument profile is on screen");
        co_return;
    }
    co_await profile->Hide();
}

CORVANE_SCRIPT_COMMAND("Typewriter", GUILoader::YarnTypewriter);
CORVANE_SCRIPT_COMMAND("DeduceTypewriter", GUILoader::YarnDeduceTypewriter);
CORVANE_SCRIPT_COMMAND("PresentPrompt", GUILoader::YarnPresentPrompt);
CORVANE_SCRIPT_COMMAND("StartArgument", GUILoader::YarnStartArgument);
CORVANE_SCRIPT_COMMAND("CorneredWitness", GUILoader::YarnStartCorneredWitness);
CORVANE_SCRIPT_COMMAND("EndArgument", GUILoader::YarnEndArgument);
CORVANE_SCRIPT_COMMAND("EndArgumentKeepMusic", GUILoader::YarnEndArgumentKeepMusic);
CORVANE_SCRIPT_COMMAND("LoadArgueProfile", GUILoader::LoadArgueProfile);
CORVANE_SCRIPT_COMMAND("UnloadArgueProfile", GUILoader::UnloadArgueProfile);

} // namespace corvane::game
