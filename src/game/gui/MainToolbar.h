#pragma once
// The small toolbar that stays on screen during play ("Toolbar"). Collapsed it shows only its
// expand button; expanded, its row of buttons fades in while the gaps between them close up.
// The buttons open the notes, the text log, the save and load screen and the settings, return
// to the title and quit, the last two after a confirmation. With a keyboard the text log, the
// save screen and the settings also open by their inputs, each at most once at a time. Present
// from the start of the scene (hidden until the restore shows it) and for as long as the scene.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"

#include <cstdint>
#include <string>

namespace corvane {
class AlphaGroup;
class Button;
class HorizontalLayoutGroup;
class Object;
} // namespace corvane

namespace corvane::game {

class MainToolbar : public Component {
public:
    static inline Ref<MainToolbar> instance;

    static constexpr const char* TEXT_LOG = "Text Log";
    static constexpr const char* SAVE = "Save";
    static constexpr const char* SETTINGS = "Settings";
    static constexpr const char* TITLE_QUESTION =
        "Return to the Title Screen?\nYou will lose unsaved progress.";
    static constexpr const char* QUIT_QUESTION =
        "Exit the application?\nYou will lose unsaved progress.";

    // Authored.
    Ref<Object> expand;
    Ref<HorizontalLayoutGroup> layout;
    Ref<AlphaGroup> toolbarCanvas;
    Ref<AlphaGroup> canvasGroup;
    float expandSpeed = 2.0f;
    Ref<Object> saveButton;
    // Authored: the controls, each bound to its operation when the toolbar is created.
    Ref<Button> expandButton;
    Ref<Button> collapseButton;
    Ref<Button> notesButton;
    Ref<Button> textLogButton;
    Ref<Button> settingsButton;
    Ref<Button> titleButton;
    Ref<Button> quitButton;

    /// The layout's spacing when the toolbar was created: the collapsed spacing.
    float initialSpace = 0;
    SequenceHandle routine;
    bool expanded = false;
    /// The frame of the last expand, so that the click that expanded the toolbar does not also
    /// collapse it when its press and release arrive in one frame (a quick tap).
    int64_t expandedOnFrame = -1;

    void Fields(FieldVisitor& f) override;

    void ExpandPress();
    void CollapsePress();
    /// Opens "Items" in browse mode.
    void NotesList();
    void TextLog() { LoadGUI(TEXT_LOG); }
    void SaveMenu() { LoadGUI(SAVE_LOAD); }
    void SettingsMenu() { LoadGUI(SETTINGS); }
    /// Asks TITLE_QUESTION with "Yes" and "No".
    void GoToTitle();
    /// Asks QUIT_QUESTION with "Yes" and "No".
    void QuitGame();

    /// Loads the element only when it has no live instance.
    void LoadGUI(const std::string& gui_name);
    /// "Yes" (0) starts the return to the title on the toolbar.
    void TitleConfirm(int choice);
    /// "Yes" (0) quits.
    static void QuitConfirm(int choice);

    Sequence ExpandRoutine();
    Sequence CollapseRoutine();

    /// Makes the whole toolbar opaque, interactable and a target for clicks (the restore does).
    void ShowToolbar();

protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    static constexpr const char* SAVE_LOAD = "Save Load";
    float Advance(float p) const;
};

} // namespace corvane::game
