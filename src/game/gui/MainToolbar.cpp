/*
 * Runs the toolbar row: its buttons, its shortcut keys, and the animation that opens and closes
 * it. OnCreate ties each button to a method, and OnUpdate calls some of the same methods from the
 * keys, so both ways in behave alike. Pages are opened through the GUILoader, while leaving for
 * the title or quitting first goes through a Yes/No dialog. ExpandPress and CollapsePress share
 * one routine handle, so only one animation drives the row at a time.
 */
#include "game/gui/MainToolbar.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/gui/AlphaGroup.h"
#include "engine/gui/Button.h"
#include "engine/gui/LayoutGroup.h"
#include "engine/input/InputDevices.h"
#include "engine/services/Platform.h"
#include "game/dialogue/Axiom.h"
#include "game/dialogue/DialogueGUI.h"
#include "game/frontend/TitleScreen.h"
#include "game/gui/ConfirmationGUI.h"
#include "game/gui/GUILoader.h"
#include "game/gui/MenuKeyboard.h"
#include "game/gui/NotesListGUI.h"
#include "game/input/InputController.h"
#include "game/state/CorvaneException.h"

#include <algorithm>
#include <functional>

namespace corvane::game {

CORVANE_COMPONENT(MainToolbar);

namespace {

// The toolbar cannot open anything without the loader, so a missing one is an exception here and
// callers need no check.
GUILoader& Loader() {
    GUILoader* loader = GUILoader::instance.Get();
    if (!loader)
        throw DoesntExistException("Component", "GUILoader");
    return *loader;
}

// A button the template lacks is skipped, so a toolbar may come without some of them.
void Bind(const Ref<Button>& button, std::function<void()> action) {
    if (Button* b = button.Get())
        b->onClick.AddListener(std::move(action));
}

// The answer arrives later as the index of the chosen option. With "Yes" listed first, 0 means
// yes, which TitleConfirm and QuitConfirm rely on; keep the order and those tests in step.
void Ask(const char* question, OptionSelected answer) {
    auto* dialog = Loader().LoadGUIElement<ConfirmationGUI>(GUILoader::CONFIRMATION);
    if (!dialog)
        throw DoesntExistException("ConfirmationGUI", GUILoader::CONFIRMATION);
    dialog->ResolveOptions(question, std::move(answer), {"Yes", "No"});
}

} // namespace

void MainToolbar::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("expand", expand);
    f("layout", layout);
    f("toolbarCanvas", toolbarCanvas);
    f("canvasGroup", canvasGroup);
    f("expandSpeed", expandSpeed);
    f("saveButton", saveButton);
    f("expandButton", expandButton);
    f("collapseButton", collapseButton);
    f("notesButton", notesButton);
    f("textLogButton", textLogButton);
    f("settingsButton", settingsButton);
    f("titleButton", titleButton);
    f("quitButton", quitButton);
}

void MainToolbar::OnCreate() {
    instance = this;
    // The authored spacing is that of the closed row. It is read before any animation changes it,
    // and both routines move between it and 0.
    if (HorizontalLayoutGroup* row = layout.Get())
        initialSpace = row->Spacing();
    Bind(expandButton, [this] { ExpandPress(); });
    Bind(collapseButton, [this] { CollapsePress(); });
    Bind(notesButton, [this] { NotesList(); });
    Bind(textLogButton, [this] { TextLog(); });
    // saveButton refers to the whole object, which the argument commands switch on and off, so its
    // Button has to be looked up.
    if (Object* save = saveButton.Get())
        if (auto* button = save->GetComponent<Button>())
            button->onClick.AddListener([this] { SaveMenu(); });
    Bind(settingsButton, [this] { SettingsMenu(); });
    Bind(titleButton, [this] { GoToTitle(); });
    Bind(quitButton, [this] { QuitGame(); });
    // A page cannot close its own browser tab: the web player's row has no "Quit" (the row's
    // layout closes up over it).
    if (Platform::IsWebPlayer())
        if (Button* quit = quitButton.Get())
            quit->GetObject()->SetActive(false);
}

void MainToolbar::OnUpdate() {
    const InputDevices* devices = InputDevices::Current();
    const Scene* scene = GetScene();
    // The click that opens the row is also a left click in that frame. Without this test the check
    // below would close the row as soon as it opened.
    const bool clickThatExpanded = scene && scene->FrameCount() == expandedOnFrame;
    if (expanded && !clickThatExpanded && devices && devices->KeyWentDown(Key::MouseLeft) &&
        DialogueGUI::progressBlock == 0)
        CollapsePress();
    // Only the shortcut keys stop here; closing the row by a click has been handled above and
    // works in these cases too.
    if (TitleScreen::titleActive || Platform::IsMobilePlatform())
        return;
    // A page that is open takes the keys (Escape closes the settings, for one), so the inputs
    // open nothing over it.
    const auto* input = Tallowmere::RebindableKeys::InputController::instance.Get();
    if (!input || MenuKeyboard::AnyOpen())
        return;
    if (input->GetKeyDown(TEXT_LOG))
        TextLog();
    if (input->GetKeyDown(SAVE))
        SaveMenu();
    if (input->GetKeyDown(SETTINGS))
        SettingsMenu();
}

void MainToolbar::ExpandPress() {
    // An animation still running is stopped first, or both would write the same spacing and alpha
    // in each frame.
    routine.Stop();
    expanded = true;
    if (const Scene* scene = GetScene())
        expandedOnFrame = scene->FrameCount();
    routine = StartSequence(ExpandRoutine());
}

void MainToolbar::CollapsePress() {
    routine.Stop();
    // Cleared at once, not when the animation ends, so another click during the closing does not
    // start it over.
    expanded = false;
    routine = StartSequence(CollapseRoutine());
}

void MainToolbar::NotesList() {
    auto* notes = Loader().LoadGUIElement<NotesListGUI>(GUILoader::ITEMS);
    if (!notes)
        throw DoesntExistException("NotesListGUI", GUILoader::ITEMS);
    // Opened from the toolbar, the notes are not in present mode, so that mode is switched off
    // explicitly after loading.
    notes->SetPresentMode(false);
}

// Loads the page only if it is not there already, so a second press does not open it again.
void MainToolbar::LoadGUI(const std::string& gui_name) {
    if (!Loader().GetGUIElement(gui_name))
        Loader().LoadGUIElement(gui_name);
}

void MainToolbar::GoToTitle() {
    // The player may answer after the toolbar is gone. The lambda therefore holds a Ref, not a
    // bare this, and does nothing if it reads as none.
    Ref<MainToolbar> self(this);
    Ask(TITLE_QUESTION, [self](int choice) {
        if (MainToolbar* live = self.Get())
            live->TitleConfirm(choice);
    });
}

void MainToolbar::QuitGame() {
    // QuitConfirm needs no toolbar, so it is passed directly without the Ref that GoToTitle uses.
    Ask(QUIT_QUESTION, QuitConfirm);
}

void MainToolbar::TitleConfirm(int choice) {
    if (choice == 0)
        StartSequence(Axiom::YarnReturnToTitle());
}

void MainToolbar::QuitConfirm(int choice) {
    if (choice == 0)
        Platform::RequestQuit();
}

// Moves the progress on by speed times frame time and stops at 1: with a speed of 2 and a frame of
// 0.1, 0.5 becomes 0.7 and 0.9 becomes 1.
float MainToolbar::Advance(float p) const {
    const Scene* scene = GetScene();
    return std::min(1.0f, p + expandSpeed * (scene ? scene->DeltaTime() : 0.0f));
}

Sequence MainToolbar::ExpandRoutine() {
    if (Object* button = expand.Get())
        button->SetActive(false);
    float p = 0;
    // Slides the spacing from its closed value to 0 while the row fades in. With an initial
    // spacing of -40 and e at 0.25, it is -40 + 0.25 * 40 = -30.
    while (p < 1) {
        const float e = Axiom::SineLerp(p);
        if (HorizontalLayoutGroup* row = layout.Get())
            row->SetSpacing(initialSpace + std::clamp(e, 0.0f, 1.0f) * (0 - initialSpace));
        if (AlphaGroup* group = canvasGroup.Get())
            group->SetAlpha(e);
        p = Advance(p);
        co_await WaitFrame();
    }
    // The loop ends as soon as p reaches 1, before that value is drawn, so the final state is set
    // here. The buttons become usable only now, when the row is fully open.
    if (HorizontalLayoutGroup* row = layout.Get())
        row->SetSpacing(0);
    if (AlphaGroup* group = canvasGroup.Get()) {
        group->SetAlpha(1);
        group->SetInteractable(true);
        group->SetBlocksRaycasts(true);
    }
}

Sequence MainToolbar::CollapseRoutine() {
    // The reverse order of opening: input is cut off first, so a fading button cannot be clicked,
    // and the expand button is back before the row has gone.
    if (AlphaGroup* group = canvasGroup.Get()) {
        group->SetInteractable(false);
        group->SetBlocksRaycasts(false);
    }
    if (Object* button = expand.Get())
        button->SetActive(true);
    float p = 0;
    while (p < 1) {
        const float e = Axiom::SineLerp(p);
        if (HorizontalLayoutGroup* row = layout.Get())
            row->SetSpacing(std::clamp(e, 0.0f, 1.0f) * initialSpace);
        if (AlphaGroup* group = canvasGroup.Get())
            group->SetAlpha(1 - e);
        p = Advance(p);
        co_await WaitFrame();
    }
    // Sets the exact end values that the loop stops short of, so the next opening starts from the
    // authored spacing.
    if (HorizontalLayoutGroup* row = layout.Get())
        row->SetSpacing(initialSpace);
    if (AlphaGroup* group = canvasGroup.Get())
        group->SetAlpha(0);
}

// Works on the group around the whole toolbar, not on canvasGroup, which the two routines fade. It
// therefore leaves the row open or closed as it was.
void MainToolbar::ShowToolbar() {
    if (AlphaGroup* whole = toolbarCanvas.Get()) {
        whole->SetAlpha(1);
        whole->SetBlocksRaycasts(true);
        whole->SetInteractable(true);
    }
}

} // namespace corvane::game
