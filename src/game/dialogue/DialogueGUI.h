#pragma once
// The dialogue box and the main dialogue view. For every line it records the line in the history,
// reads its tags, fills the nameplate and the speaker's profile, then reveals the text letter by
// letter with voice blips, pauses and shakes, and waits for the player (or autoplay, a tag's
// timer, the automated playthrough) before it tells the dialogue runtime the line is done. The
// player can hurry a line, toggle autoplay and hide the box. One lives in the scene, as long as it.
//
// `progressBlock` counts open GUIs that must keep the dialogue from advancing: while it is above 0
// the progress input is ignored everywhere.

#include "engine/core/Colour.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"
#include "game/audio/AudioSource.h"
#include "script/Dialogue.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corvane {
class Text;
class Image;
class AlphaGroup;
class HorizontalLayoutGroup;
class Object;
} // namespace corvane

namespace corvane::game {

class CharacterPortrait;
struct CharacterData;

class NextDoggle;

/// A rich-text tag to insert into a line's text before the character at `insertIndex`.
struct TextAttribute {
    int insertIndex = 0;
    std::string text;
    int CompareTo(const TextAttribute& other) const { return insertIndex - other.insertIndex; }
    static bool Sort(const TextAttribute& a, const TextAttribute& b) { return a.CompareTo(b) < 0; }
};

class DialogueGUI : public Component, public script::DialogueView {
public:
    static constexpr const char* LOREM =
        "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor "
        "incididunt ut labore et dolore magna aliqua. Ut enim ad minim veniam, quis nostrud "
        "exercitation ullamco laboris nisi.";
    static constexpr const char* HIDE_UI = "Toggle UI";
    static constexpr const char* AUTOPLAY = "Autoplay";
    static constexpr const char* PROGRESS_INPUT = "Progress";
    static constexpr const char* AUDIO_BLIP = "Voice Blip";
    static constexpr const char* AUDIO_BLIP_HIGH = "Voice Blip High";
    static constexpr const char* CLEAR_RICH = "<color=#0000>";
    static constexpr const char* COLOUR_CLOSE = "</color>";

    static inline int progressBlock = 0;
    static inline Ref<DialogueGUI> instance;

    // Authored references and settings, in declaration order.
    Ref<Text> dialogueText;
    Ref<Object> nameplateObj;
    Ref<Text> nameplateText;
    float typeDelay = 0.03f;
    float pauseDelay = 0.4f;
    float autoPlayDelay = 1.5f;
    Ref<HorizontalLayoutGroup> profileLayout;
    Ref<Image> narratorBack;
    Ref<Image> normalBack;
    Ref<Object> profileArea;
    Ref<Text> occupation;
    Ref<Text> age;
    Ref<Text> arcaneArt;
    Ref<Object> testimonySection;
    Ref<Text> testimonyCount;
    Ref<Object> leftArrow;
    Ref<Object> rightArrow;
    Ref<Object> presentButton;
    Ref<Object> interpretButton;
    Ref<NextDoggle> nextDoggle;
    Colour normalColour{1, 1, 1, 1};
    Colour thoughtColour{0.55f, 0.75f, 1, 1};
    Colour monologueColour{0.6f, 0.85f, 0.6f, 1};
    Ref<AlphaGroup> cGroup;

    // Run-time state.
    SequenceHandle progressWait;
    std::vector<script::Line> dialogueHistory;
    int blocked = 0;
    std::function<void()> nextAction;
    SequenceHandle typeRoutine;
    bool autoPlaying = false;
    std::string visibleThought;
    std::string readEmotions;
    /// The portrait that talks while the text is typed.
    Ref<CharacterPortrait> currentSpeaker;
    bool interrupt_disabled = false;
    float skip_time = 0;
    bool noSkip = false;
    float slowTextWait = 0, fastTextWait = 0, textWait = 0;
    float slowTextPause = 0, fastTextPause = 0, textPause = 0;
    bool uiHidden = false;
    std::optional<AudioClip> blip, highBlip;

    void Fields(FieldVisitor& f) override;

    // The dialogue view.
    void RunLine(const script::Line& line, std::function<void()> onDialogueLineFinished) override;
    void InterruptLine(const script::Line& line, std::function<void()> onDialogueLineFinished) override;

    void SetDialogueText(const std::string& dialogue);
    void SetNameplateText(const std::string& nameplate);
    void SetAlpha(float alpha);
    float GetAlpha() const;

    /// Recomputes the six reveal delays from `typeDelay`, `pauseDelay` and the text speed setting.
    void UpdateTextSpeed();
    void UpdateFontSize();
    Sequence TypeDialogue(script::Line line, Ref<CharacterPortrait> portrait, bool fast_text,
                          bool slow_text, bool auto_prog);
    void SetLetterVisibility(Colour colour, int char_index);
    void StopTypingDialogue();
    Sequence WaitForProgressInput();
    void ToggleAutoPlay() { autoPlaying = !autoPlaying; }
    bool isAutoPlaying() const;

    /// The line's text with the "i" and "b" markup turned into rich-text tags.
    static std::string InsertMarkupTags(const std::string& text,
                                        const std::vector<script::MarkupAttribute>& markup);
    /// Splits "key:value:more" into its key and its value ("value").
    static std::pair<std::string, std::string> SplitTag(const std::string& tag);

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnDestroy() override;

private:
    Sequence RunLineRoutine(script::Line line, std::function<void()> onDialogueLineFinished);
    Sequence UpdateFontSizeRoutine();
    void CompletionExtras();
    void PlayVoice(bool high);
    void FinishLine();
    bool ProgressPressed() const;
    void Show(Object* object, bool shown);
    void Show(const Ref<Image>& image, bool shown);
    void PushColours();
    void StopSpeakerTalking();
    void ShakeScreen();
    /// The library character whose data a speaker's line shows: a duo speaking through its
    /// second member shows that member's.
    static const CharacterData* SpeakerCharacter(const std::string& refName);

    SequenceHandle fontSizeRoutine_;
    bool highVoice_ = false;
};

/// The bobbing continue marker: hidden when created; while shown it swings sideways by
/// `moveDistance` × (sin(x × `moveSpeed`) + 1), x being the time since it was last shown.
class NextDoggle : public Component {
public:
    float moveSpeed = 6;
    float moveDistance = 6;
    float x = 0;

    void Fields(FieldVisitor& f) override;

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnUpdate() override;
};

} // namespace corvane::game
