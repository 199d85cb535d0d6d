// The dialogue box's testimony mode: while a testimony runs, the box takes the script's options
// block itself and shows one statement at a time, complete at once, with a counter, arrows and
// the press and present controls. The statement shown lives in the game record, so a game saved
// during a testimony comes back at the same statement.

#include "game/dialogue/DialogueGUI.h"

#include "engine/core/Object.h"
#include "engine/gui/Button.h"
#include "engine/gui/Image.h"
#include "engine/gui/LayoutGroup.h"
#include "engine/gui/Text.h"
#include "engine/input/InputDevices.h"
#include "game/GameEvents.h"
#include "game/dialogue/AutomatedTester.h"
#include "game/dialogue/Axiom.h"
#include "game/dialogue/DialogueRunner.h"
#include "game/dialogue/LineTags.h"
#include "game/dialogue/NextDoggle.h"
#include "game/dialogue/ScriptBindings.h"
#include "game/stage/CharacterLibrary.h"
#include "game/stage/CharacterPortrait.h"
#include "game/stage/PortraitHandler.h"
#include "game/state/GameStateHandler.h"
#include "game/state/SaveHandler.h"
#include "game/trial/ScriptFault.h"

#include <algorithm>

namespace corvane::game {

namespace {

// Does nothing when the scene has no save handler, so a testimony can also run without saving.
void RefreshLastValidSave() {
    if (SaveHandler* saves = SaveHandler::instance.Get())
        saves->OverwriteLastValidSave();
}

// An empty reference is skipped, so a box authored without one of its arrows or buttons still
// works.
void ShowObject(const Ref<Object>& object, bool shown) {
    if (Object* o = object.Get())
        o->SetActive(shown);
}

} // namespace

// Runs for the script's Testimony command, ahead of the options block that holds the statements.
// It shows the section and marks the game record; RunOptions reads that mark later to decide
// whether the next block belongs to the testimony.
void DialogueGUI::YarnTestimony() {
    DialogueGUI* box = instance.Get();
    if (box)
        ShowObject(box->testimonySection, true);
    // Puts the present button back at each start, so a script that wants the interpret button has
    // to run SetInterpret after Testimony, not before it.
    YarnSetInterpret(false);
    GameState& state = GameStateHandler::Live();
    state.testimony = true;
    if (const DialogueRunner* runner = DialogueRunner::instance.Get())
        state.currentNode = runner->CurrentNodeName();
    state.currentProgram = 2;
}

// Swaps the two buttons so that one is hidden whenever the other is shown. Both lead to Present,
// so the choice changes what the player sees but not the option that is answered.
void DialogueGUI::YarnSetInterpret(bool enable) {
    if (DialogueGUI* box = instance.Get()) {
        ShowObject(box->presentButton, !enable);
        ShowObject(box->interpretButton, enable);
    }
}

// Expects the statements first, then the option for paging past the last one, then the option for
// presenting. With five options, 0 to 2 are statements, 3 is paging and 4 is presenting.
void DialogueGUI::RunOptions(const std::vector<script::Option>& dialogueOptions,
                             std::function<void(int)> onOptionSelected) {
    // Outside a testimony the block is left alone and its callback is not called, so another view
    // can answer it.
    GameState* state = GameStateHandler::LiveOrNone();
    if (!state || !state->testimony)
        return;
    const int count = static_cast<int>(dialogueOptions.size());
    if (count < 3) {
        // Without a paging option and a present option after its statements the block cannot
        // be a testimony; the script is let go on through its last option.
        ReportScriptFault("Testimony: the options block has " + std::to_string(count) +
                          " options; a testimony needs its statements, then one for paging past "
                          "the last and one for presenting; the last option is taken");
        // The mode is ended before the callback runs, because the callback lets the script go on
        // and a later options block must not be taken for a testimony.
        state->testimony = false;
        ShowObject(testimonySection, false);
        if (count > 0 && onOptionSelected)
            onOptionSelected(count - 1);
        return;
    }

    // On the first block after autoTestimony was cleared, autoPressDone is reset too, so an
    // automated run begins by pressing statements. Later blocks keep what has been reached.
    if (!state->autoTestimony) {
        state->autoTestimony = true;
        state->autoPressDone = false;
    }
    // Counts all options, unavailable ones included, because the paging and presenting answers are
    // worked out from the end of the whole block.
    testimonyNum = count;
    Show(nextDoggle ? nextDoggle->GetObject() : nullptr, false);
    SetAlpha(1);
    ShowObject(leftArrow, false);
    ShowObject(rightArrow, true);
    // A callback held here means the testimony is waiting for an answer. The arrows, Press,
    // Present and the keys all do nothing without it.
    testimonyAction = std::move(onOptionSelected);

    // The two lists run side by side: a statement's place in the first finds its option index in
    // the second. If option 1 of statements 0 to 2 is unavailable, testimonyOptions_ holds 0 and
    // 2, and pressing the second statement answers 2.
    testimony_statements.clear();
    testimonyOptions_.clear();
    for (int i = 0; i + 2 < count; ++i)
        if (dialogueOptions[static_cast<size_t>(i)].available) {
            testimony_statements.push_back(dialogueOptions[static_cast<size_t>(i)].line);
            testimonyOptions_.push_back(i);
        }

    // The index can lie past the end: Press moves it on by one, so pressing the third of three
    // statements leaves 3. When the block comes back, the testimony then pages past its last
    // statement instead of showing one.
    if (state->testimonyIndex >= 0 &&
        state->testimonyIndex < static_cast<int>(testimony_statements.size())) {
        StartTestimony(state->testimonyIndex);
        RefreshLastValidSave();
        if (AutomatedTester::AutoTestOn())
            autoRun_ = StartSequence(AutoRun());
    } else {
        ShowObject(testimonySection, false);
        // Back to the first statement for the next round; the paging answer itself follows a frame
        // later in PressIntoClue.
        state->testimonyIndex = 0;
        StartSequence(PressIntoClue());
        RefreshLastValidSave();
        // All statements have been gone through, so the next AutoRun presents instead of pressing.
        state->autoPressDone = true;
    }
}

// Stops a statement still being loaded before starting the next, so that quick paging never leaves
// two sequences writing to the same box. The index must lie within testimony_statements; the
// callers check it.
void DialogueGUI::StartTestimony(int index) {
    loadTestimony_.Stop();
    loadTestimony_ = StartSequence(LoadTestimony(testimony_statements[static_cast<size_t>(index)]));
}

// Takes the line by value, since the sequence goes on over several frames and testimony_statements
// may be refilled before it ends.
Sequence DialogueGUI::LoadTestimony(script::Line dialogueLine) {
    // 1. The whole text, the speaker's box and the dialogue shown.
    const std::string text = InsertMarkupTags(dialogueLine.text, dialogueLine.attributes);
    Show(nameplateObj.Get(), true);
    Show(normalBack, true);
    Show(narratorBack, false);
    Show(profileArea.Get(), true);
    Axiom::SetDialogueActive(true, false);
    co_await WaitFrame();

    // 2. The speaker and the line's tags.
    std::string name = dialogueLine.characterName;
    CharacterLibrary* library = CharacterLibrary::instance.Get();
    // An empty full name means the library has none, and the script's own name is kept for the
    // lookup and the nameplate.
    if (library)
        if (std::string full = library->GetFullName(name); !full.empty())
            name = full;
    const CharacterData* character = library ? library->GetCharacter(name) : nullptr;
    const LineTags tags = LineTags::Read(dialogueLine.tags);
    const std::string emotion = tags.emotion;
    const bool alias = tags.alias.has_value();
    // The alias replaces the name after the character was looked up, so it changes the nameplate
    // but not the lookup. Underscores stand for spaces: Old_Man is shown as Old Man.
    if (alias) {
        name = *tags.alias;
        std::replace(name.begin(), name.end(), '_', ' ');
    }
    readEmotions_ = tags.eyeEmotion;
    const Colour colour = tags.thought ? thoughtColour : normalColour;
    // A speaker under an alias is treated like one the library does not know, so the profile does
    // not give away who is behind the alias.
    const bool unknown = alias || !character;
    if (occupation)
        occupation->SetText(std::string("Occupation: ") +
                            (unknown ? "???" : character->occupation));
    if (age)
        age->SetText(std::string("Age: ") + (unknown ? "???" : character->age));
    if (arcaneArt)
        arcaneArt->SetText(std::string("Arcane Art: ") + (unknown ? "???" : character->arcaneArt));
    if (profileLayout)
        profileLayout->SetSpacing(profileLayout->Spacing() + 0.1f);
    co_await WaitFrame();

    // 3. The layout nudged back; the speaker's emotion.
    if (profileLayout)
        profileLayout->SetSpacing(profileLayout->Spacing() - 0.1f);
    // The sequence waits for the emotion change to finish, so the new statement's text appears
    // after it.
    if (!emotion.empty())
        if (PortraitHandler* handler = PortraitHandler::instance.Get())
            if (Ref<CharacterPortrait> portrait = handler->currentChar; portrait)
                co_await portrait->SetEmotion(emotion);

    // 4. The statement's thought; it shows with the text.
    visibleThought_.clear();
    for (const auto& attribute : dialogueLine.fullAttributes)
        if (attribute.name == "mind")
            if (auto it = attribute.properties.find("mind"); it != attribute.properties.end())
                visibleThought_ = it->second.ToString();

    // 5. The statement, whole (with the completion extras: its thought), with its counter.
    if (dialogueText)
        dialogueText->SetColour(colour);
    ShowWholeText(text);
    SetNameplateText(name);
    // Brings the counter and arrows into line with the statement now shown, which matters after a
    // load, where no arrow was used.
    UpdateGUI();
    RefreshLastValidSave();
    const GameState& state = GameStateHandler::Live();
    GameEvents::Emit("testimony", {{"statement", state.testimonyIndex + 1},
                                   {"of", static_cast<int>(testimony_statements.size())}});
}

// The record's index counts from 0 and the counter from 1: index 0 of three statements reads 1/3
// and hides the left arrow. The right arrow stays on the last statement too, since it leads on to
// the paging option.
void DialogueGUI::UpdateGUI() {
    const int index = GameStateHandler::Live().testimonyIndex;
    if (testimonyCount)
        testimonyCount->SetText(std::to_string(index + 1) + "/" +
                                std::to_string(testimony_statements.size()));
    ShowObject(leftArrow, index > 0);
    ShowObject(rightArrow, true);
}

// Past the last statement the index returns to 0 and the paging option is answered, option 3 of
// five. Unlike Press and Present, this leaves the testimony flag set, so the next options block is
// again taken as a testimony.
void DialogueGUI::RightArrow() {
    if (!testimonyAction)
        return;
    GameState& state = GameStateHandler::Live();
    state.testimonyIndex += 1;
    if (state.testimonyIndex < static_cast<int>(testimony_statements.size())) {
        StartTestimony(state.testimonyIndex);
    } else {
        state.testimonyIndex = 0;
        ShowObject(testimonySection, false);
        ReportTestimony(testimonyNum - 2);
    }
    UpdateGUI();
}

// Stops at the first statement and does not wrap round to the last.
void DialogueGUI::LeftArrow() {
    GameState& state = GameStateHandler::Live();
    if (!testimonyAction || state.testimonyIndex <= 0)
        return;
    state.testimonyIndex -= 1;
    StartTestimony(state.testimonyIndex);
    UpdateGUI();
}

// Leaves the testimony through the shown statement's own option. The index is moved on beforehand,
// so when the script returns to the testimony it continues with the next statement.
void DialogueGUI::Press() {
    if (!testimonyAction)
        return;
    GameState& state = GameStateHandler::Live();
    ShowObject(testimonySection, false);
    state.testimony = false;
    const int pressed = state.testimonyIndex;
    state.testimonyIndex += 1;
    GameEvents::Emit("press", {{"statement", pressed + 1}});
    // The statement's own option: statements that are not available are skipped when they are
    // counted, so a statement's place and its option index differ after one.
    ReportTestimony(pressed >= 0 && pressed < static_cast<int>(testimonyOptions_.size())
                        ? testimonyOptions_[static_cast<size_t>(pressed)]
                        : pressed);
}

// Answers with the block's last option, 4 of five. The index is not moved, so a return to the
// testimony shows the same statement again.
void DialogueGUI::Present() {
    if (!testimonyAction)
        return;
    GameState& state = GameStateHandler::Live();
    ShowObject(testimonySection, false);
    state.testimony = false;
    GameEvents::Emit("present", {{"statement", state.testimonyIndex + 1}});
    ReportTestimony(testimonyNum - 1);
}

// The one way an answer leaves the testimony. Callers update the game record first, because the
// script may run on inside the callback.
void DialogueGUI::ReportTestimony(int option) {
    autoRun_.Stop();
    loadTestimony_.Stop();
    if (auto action = std::move(testimonyAction)) {
        // Cleared before the call: the script may offer a new block from within it, and clearing
        // afterwards would throw away that block's callback. It also makes a second answer to the
        // same block do nothing.
        testimonyAction = nullptr;
        GameEvents::Emit("choice", {{"view", "DialogueGUI"}, {"index", option}});
        action(option);
    }
}

// Waits a frame so that the answer is given after RunOptions has returned, not from inside it.
Sequence DialogueGUI::PressIntoClue() {
    co_await WaitFrame();
    ReportTestimony(testimonyNum - 2);
}

// Plays a testimony unattended. Each press moves one statement on; once RunOptions finds the index
// past the end it sets autoPressDone, and the following round presents.
Sequence DialogueGUI::AutoRun() {
    co_await WaitSeconds(0.5);
    if (GameStateHandler::Live().autoPressDone)
        Present();
    else
        Press();
}

// Takes at most one action per call, with the left arrow tested first. Keys are ignored while
// progress is blocked, the section is hidden or no answer is awaited.
void DialogueGUI::TestimonyKeys() {
    if (!testimonyAction || progressBlock > 0 || !testimonySection ||
        !testimonySection->ActiveInHierarchy())
        return;
    const InputDevices* devices = InputDevices::Current();
    if (!devices)
        return;
    auto any = [devices](std::initializer_list<KeyCode> keys) {
        return std::any_of(keys.begin(), keys.end(),
                           [devices](KeyCode k) { return devices->KeyWentDown(k); });
    };
    if (any({Key::Left, Key::PadDpadLeft}))
        LeftArrow();
    else if (any({Key::Right, Key::PadDpadRight}) || ProgressPressed())
        RightArrow();
    else if (any({'p', Key::PadX}))
        Press();
    else if (any({'e', Key::PadY}) && ((presentButton && presentButton->ActiveInHierarchy()) ||
                                       (interpretButton && interpretButton->ActiveInHierarchy())))
        Present();
}

// Adds listeners on every call, so a second call would make one click act twice.
void DialogueGUI::BindTestimonyControls() {
    Ref<DialogueGUI> self(this);
    auto bind = [&self](const Ref<Object>& control, void (DialogueGUI::*action)()) {
        // A control that is not set, or has no button on it, is passed over.
        Button* button = control ? control->GetComponent<Button>() : nullptr;
        if (button)
            button->onClick.AddListener([self, action] {
                // The box is looked up again at each click, so a click that comes after the box is
                // gone does nothing.
                if (DialogueGUI* box = self.Get())
                    (box->*action)();
            });
    };
    bind(leftArrow, &DialogueGUI::LeftArrow);
    bind(rightArrow, &DialogueGUI::RightArrow);
    bind(pressButton, &DialogueGUI::Press);
    bind(presentButton, &DialogueGUI::Present);
    // The interpret button stands in the present button's place and answers through the same
    // last option of the block: the script reads the witness there instead of asking for
    // evidence.
    bind(interpretButton, &DialogueGUI::Present);
}

CORVANE_SCRIPT_COMMAND("Testimony", DialogueGUI::YarnTestimony);
CORVANE_SCRIPT_COMMAND("SetInterpret", DialogueGUI::YarnSetInterpret);

} // namespace corvane::game
