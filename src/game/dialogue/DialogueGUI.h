#pragma once
// The dialogue box and the main dialogue view. For every line it records the line in the history,
// reads the line's tags once, fills the nameplate and the speaker's profile, brings the speaker
// on stage, then reveals the text letter by letter with voice blips, pauses and shakes, and waits
// for the player (or autoplay, a tag's timer, the automated playthrough) before it tells the
// dialogue runtime the line is done. The player can hurry a line, toggle autoplay and hide the
// box. One lives in the scene, as long as it.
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
class NextDoggle;
struct CharacterData;
struct LineTags;

/// A rich-text tag to insert into a line's text before the character at `insertIndex`.
struct TextAttribute {
    int insertIndex = 0;
    std::string text;
    int CompareTo(const TextAttribute& other) const { return insertIndex - other.insertIndex; }
    static bool Sort(const TextAttribute& a, const TextAttribute& b) { return a.CompareTo(b) < 0; }
};

class DialogueGUI : public Component, public script::DialogueView {
public:
    /// The text whose fitting size becomes the box's font size, so that a long line fits.
    static constexpr const char* LOREM =
        "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor "
        "incididunt ut labore et dolore magna aliqua. Ut enim ad minim veniam, quis nostrud "
        "exercitation ullamco laboris nisi.";
    static constexpr const char* HIDE_UI = "Toggle UI";
    static constexpr const char* AUTOPLAY = "Autoplay";
    /// Held: lines the player has read before go by at once, up to the first new one.
    static constexpr const char* SKIP = "Skip";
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
    /// The control that presses the statement shown (Press()).
    Ref<Object> pressButton;
    Ref<NextDoggle> nextDoggle;
    Colour normalColour{1, 1, 1, 1};
    Colour thoughtColour{0.55f, 0.75f, 1, 1};
    Colour monologueColour{0.6f, 0.85f, 0.6f, 1};
    Ref<AlphaGroup> cGroup;

    /// Seconds between letters and at a pause mark, for each of the three text speeds.
    struct RevealDelays {
        float letter = 0, fastLetter = 0, slowLetter = 0;
        float pause = 0, fastPause = 0, slowPause = 0;
    };

    // Testimony (DialogueGUITestimony.cpp): the options block of the testimony running, its
    // statements (the lines of its available statement options, in order) and where the choice
    // goes.
    int testimonyNum = 0;
    std::vector<script::Line> testimony_statements;
    std::function<void(int)> testimonyAction;

    void Fields(FieldVisitor& f) override;

    // The dialogue view.
    void RunLine(const script::Line& line, std::function<void()> onDialogueLineFinished) override;
    void InterruptLine(const script::Line& line,
                       std::function<void()> onDialogueLineFinished) override;

    void SetDialogueText(const std::string& dialogue);
    void SetNameplateText(const std::string& nameplate);
    /// Fades the box; at 0 it also hides the nameplate, backgrounds and profile, and a line being
    /// typed shows whole at once (nothing types, blips or talks behind a hidden box).
    void SetAlpha(float alpha);
    float GetAlpha() const;

    /// Recomputes the reveal delays from `typeDelay`, `pauseDelay` and the text speed setting.
    void UpdateTextSpeed();
    const RevealDelays& Delays() const { return delays_; }
    /// Sets the line's font size to the size at which a long sample line fits the box.
    void UpdateFontSize();
    void StopTypingDialogue();
    /// True while a line's text is being typed out.
    bool Typing() const { return typeRoutine_.IsRunning(); }
    void ToggleAutoPlay() { autoPlaying_ = !autoPlaying_; }
    void SetAutoPlaying(bool on) { autoPlaying_ = on; }
    bool isAutoPlaying() const;
    /// True while the player has hidden the box with the "Toggle UI" key.
    bool UIHidden() const { return uiHidden_; }
    /// The lines shown so far, "hastur" lines left out.
    const std::vector<script::Line>& History() const { return dialogueHistory_; }
    /// Forgets the lines shown so far (a loaded game reads back only its own).
    void ClearHistory() { dialogueHistory_.clear(); }

    // Testimony mode. While the record's `testimony` is on, the box takes the options block
    // itself: options 0 to N − 3 are the statements, N − 2 is taken after paging past the last
    // and N − 1 on presenting. One statement shows at a time, whole, with a counter, the arrows
    // and the press and present controls; the record keeps the statement shown
    // (`testimonyIndex`), so a save resumes at it. The keys: ← and → (or the pad's direction
    // pad, or "Progress" for the next) page, P (pad X) presses, E (pad Y) presents.

    /// The options of a testimony; does nothing while no testimony runs. A block of fewer than
    /// three options is reported and answered with its last option, the testimony ended.
    void RunOptions(const std::vector<script::Option>& dialogueOptions,
                    std::function<void(int)> onOptionSelected) override;
    /// Shows one statement, whole, with its speaker, profile, thought and counter, then takes a
    /// safe point.
    Sequence LoadTestimony(script::Line dialogueLine);
    /// The counter ("2/5") and the arrows for the statement shown.
    void UpdateGUI();
    void LeftArrow();
    /// The next statement; past the last, option N − 2 with the testimony started over.
    void RightArrow();
    /// Asks about the statement shown: its option is taken, the testimony pauses and resumes
    /// at the next statement.
    void Press();
    /// Option N − 1: the player presents evidence against the statement shown, or, while
    /// "SetInterpret" shows the interpret button instead, reads the witness.
    void Present();
    /// The automated playthrough's move half a second after a statement shows.
    Sequence AutoRun();
    /// One frame, then option N − 2 (every statement has been seen).
    Sequence PressIntoClue();

    /// "Testimony": shows the controls and starts a testimony; a resume starts the node again
    /// right after this command.
    static void YarnTestimony();
    /// "SetInterpret": the interpret button in place of the present button, or back.
    static void YarnSetInterpret(bool enable);

    /// The line's text with the "i" and "b" markup turned into rich-text tags.
    static std::string InsertMarkupTags(const std::string& text,
                                        const std::vector<script::MarkupAttribute>& markup);

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnDestroy() override;

private:
    /// Who speaks a line, and under which name and data the box shows them.
    struct LineSpeaker {
        std::string refName;     ///< the library's full name, or the name as written
        std::string displayName; ///< the nameplate's text
        const CharacterData* character = nullptr;
    };
    /// How the text of the line being revealed comes out.
    struct RevealPace {
        bool fast = false, slow = false, autoProgress = false, highVoice = false;
    };

    Sequence RunLineRoutine(script::Line line, std::function<void()> onDialogueLineFinished);
    void ResetBox();
    void ShowNarratorBox();
    LineSpeaker FindSpeaker(const std::string& name, const LineTags& tags) const;
    void FillProfile(const LineSpeaker& speaker, const LineTags& tags);
    /// Brings the speaker on stage (or takes the portrait off for "noportrait") and sets
    /// `portrait` to the one that talks for the line, if any. In a trial the courtroom shows the
    /// speaker's view (a dramatic line of the defence or the prosecution cuts to it under a
    /// close-up); everyone but its four fixed roles stands at the witness stand.
    Sequence StageSpeaker(const LineSpeaker& speaker, const LineTags& tags,
                          Ref<CharacterPortrait>& portrait);
    void ShowSpeakerBox(const LineSpeaker& speaker);
    void SetLineEnding(const LineTags& tags, bool speaker);

    Sequence TypeDialogue(script::Line line, Ref<CharacterPortrait> portrait, RevealPace pace);
    /// The whole of `text` (markup tags in) visible at once, as when the typing ends.
    void ShowWholeText(const std::string& tagged);
    Sequence WaitForProgressInput();
    Sequence FinishNextFrame();
    void FinishLine();
    void CompletionExtras();
    void SetLetterVisibility(Colour colour, int char_index);
    void PushColours();
    void PlayVoice(bool high);
    bool ProgressPressed() const;
    /// The player holds "Skip" on a line read before (never in the automated playthrough).
    bool SkipWanted() const;
    void RequestInterrupt();
    void Show(Object* object, bool shown);
    void Show(const Ref<Image>& image, bool shown);
    void StopSpeakerTalking();
    void ShakeScreen();
    /// The library character whose data a speaker's line shows: a duo speaking through its
    /// second member shows that member's.
    static const CharacterData* SpeakerCharacter(const std::string& refName);

    void StartTestimony(int index);
    void ReportTestimony(int option);
    void TestimonyKeys();
    void BindTestimonyControls();

    RevealDelays delays_;
    std::vector<script::Line> dialogueHistory_;
    std::function<void()> nextAction_;
    SequenceHandle typeRoutine_;
    SequenceHandle progressWait_;
    /// The line being typed, for showing it whole when the box hides.
    std::string typingText_;
    bool typingAutoProgress_ = false;
    bool autoPlaying_ = false;
    /// The line's thought, shown on the thought view when its text is complete.
    std::string visibleThought_;
    std::string readEmotions_;
    /// The portrait that talks while the text is typed.
    Ref<CharacterPortrait> currentSpeaker_;
    bool interruptDisabled_ = false;
    float skipTime_ = 0;
    bool noSkip_ = false;
    std::string lineID_;
    bool lineSeen_ = false;
    bool uiHidden_ = false;
    std::optional<AudioClip> blip_, highBlip_;
    /// The line's rectangle size the font size was found for.
    float fittedWidth_ = -1, fittedHeight_ = -1;
    /// The option of each testimony statement, by its place among the statements.
    std::vector<int> testimonyOptions_;
    SequenceHandle loadTestimony_, autoRun_;
};

} // namespace corvane::game
