#pragma once
// The episode select ("Episodes"): one button per episode of the episode library, with its case
// number, name and two pictures. Episodes 0 and 1 are always open (0 is listed only in a
// development build or with the state handler's forceDebug); a later one opens when the
// preference store holds its unlock key ("EP #" and its index), which finishing the episode
// before it writes. Choosing an open episode asks for confirmation and then starts it: the
// episode's authored initial record goes through the restore sequence. Built when it first
// runs; destroyed on close or when an episode starts, so unlocks show at the next opening.

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"
#include "game/gui/GUIObject.h"

#include <string>

namespace corvane {
class Button;
class Image;
class Object;
class Text;
} // namespace corvane

namespace corvane::game {

struct EpisodeData;

class EpisodeSelectGUI : public Component, public GUIObject {
public:
    static constexpr const char* EPISODE_UNLOCK = "EP #";

    /// Authored: the episode button template.
    AssetPath epButtonTemplate;
    /// Authored: where the buttons are placed.
    Ref<Object> container;
    /// Authored: the close control (bound to Close).
    Ref<Button> closeButton;

    void Fields(FieldVisitor& f) override;

    /// Waits one frame.
    Sequence Show() override;
    /// Waits one frame, then destroys the element.
    Sequence Hide() override;
    /// Starts Hide().
    void Close();

    /// The index of the first listed episode: 0 in a development build or with forceDebug,
    /// else 1.
    static int FirstIndex();

protected:
    void OnCreate() override;
    void OnStart() override;
};

class EpisodeButton : public Component {
public:
    static constexpr const char* LOCKED_MESSAGE =
        "You haven't unlocked this episode yet. Play the previous episodes.";
    static constexpr const char* NEW_GAME_SOUND = "New Game";

    // Authored.
    Ref<Text> caseNumber;
    Ref<Object> lockOverlay;
    Ref<Image> characterImage;
    Ref<Image> locationImage;
    Ref<Text> caseName;
    /// Authored: the button that starts the episode (bound to NewGame).
    Ref<Button> button;

    bool locked = false;
    int epNum = 0;

    void Fields(FieldVisitor& f) override;

    /// "Case #" and the episode's number, its pictures and its name.
    void SetContent(const EpisodeData& data);
    void SetEpNum(int value) { epNum = value; }
    /// Sets `locked` and shows the lock overlay exactly when locked.
    void SetLockState(bool lock_state);
    /// Asks to start the episode, or says that it is locked.
    void NewGame();
    /// "Yes" (0): the sound "New Game", the dialogue blocked until the restore ends, the
    /// episode select hidden and the episode's initial record restored.
    void NewGameConfirm(int choice);
    /// The answer to the locked message: nothing happens.
    void Okay(int) {}

protected:
    void OnCreate() override;
};

} // namespace corvane::game
