/*
 * Shows one script line at a time: it stages the speaker, reveals the text letter by letter and
 * waits before letting the script go on. RunLine starts RunLineRoutine, which reads the tags,
 * fills the box and starts TypeDialogue. The reveal leads to FinishLine, directly or through
 * WaitForProgressInput, and FinishLine calls the callback kept in `nextAction_`. InterruptLine,
 * and SetAlpha(0) during a reveal, cut this short: both stop `typeRoutine_`, show the whole text
 * and start a new wait. While `progressBlock` is not 0, key presses neither interrupt a line nor
 * advance it.
 */
#include "game/dialogue/DialogueGUI.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/core/Strings.h"
#include "engine/gui/AlphaGroup.h"
#include "engine/gui/Image.h"
#include "engine/gui/LayoutGroup.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/Text.h"
#include "engine/runtime/Engine.h"
#include "engine/services/Platform.h"
#include "engine/text/Utf8.h"
#include "game/GameEvents.h"
#include "game/audio/SFXHandler.h"
#include "game/dialogue/AutomatedTester.h"
#include "game/dialogue/DialogueRunner.h"
#include "game/dialogue/LineTags.h"
#include "game/dialogue/NextDoggle.h"
#include "game/dialogue/SeenLines.h"
#include "game/effects/ScreenShaker.h"
#include "game/gui/GUILoader.h"
#include "game/input/InputController.h"
#include "game/stage/CharacterDuo.h"
#include "game/stage/CharacterLibrary.h"
#include "game/stage/CharacterPortrait.h"
#include "game/stage/CloseUpLoader.h"
#include "game/stage/CourtroomHandler.h"
#include "game/stage/EmotionDisplay.h"
#include "game/stage/PortraitHandler.h"
#include "game/state/GameStateHandler.h"
#include "game/trial/ThoughtTestimonyGUI.h"

#include <algorithm>
#include <cctype>

namespace corvane::game {

namespace {

// An empty string counts as blank, so a line without a character name is treated as the
// narrator's. The characters are taken as unsigned because std::isspace is undefined for negative
// values, which the bytes of UTF-8 text may have.
bool IsBlank(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); });
}

bool IsSpeaker(const std::string& characterName) {
    return !(characterName == "Narrator" || IsBlank(characterName));
}

// Emotion words are found by case-sensitive substring tests ("Happy,Scared").
bool Contains(const std::string& text, const char* word) {
    return text.find(word) != std::string::npos;
}

// An age text reads as a number only when it is one whole integer ("30", not "about 30").
bool ReadWholeInt(const std::string& text, int& value) {
    return ParseNumber(Trim(text), value);
}

// The characters of a UTF-8 text as the text layout counts them, so that markup positions (which
// count characters) and letter indices line up.
std::vector<std::string> CodePoints(const std::string& text) {
    std::vector<std::string> out;
    // DecodeUtf8 moves `i` past one character, which is what advances the loop. A text of "n" and
    // a two-byte "é" gives two entries, of one and two bytes.
    for (size_t i = 0; i < text.size();) {
        const size_t start = i;
        DecodeUtf8(text, i);
        out.push_back(text.substr(start, i - start));
    }
    return out;
}

// The thought text a line carries in its "mind" markup.
std::string ThoughtOf(const script::Line& line) {
    std::string thought;
    // When several attributes carry a thought, the last one wins; a line with none gives an empty
    // string.
    for (const auto& attribute : line.fullAttributes)
        if (attribute.name == "mind")
            if (auto it = attribute.properties.find("mind"); it != attribute.properties.end())
                thought = it->second.ToString();
    return thought;
}

// Every hold on the dialogue belongs to a GUI of the scene; none outlives the scene's objects.
[[maybe_unused]] const bool progressBlockResets = [] {
    // Static initialisation runs this lambda once, which registers the hook without a call from
    // anywhere else. Clearing the scene then releases holds whose owners are gone; a count left
    // above 0 would block the keys in the next scene.
    Scene::AddClearHook([] { DialogueGUI::progressBlock = 0; });
    return true;
}();

} // namespace

void DialogueGUI::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("dialogueText", dialogueText);
    f("nameplateObj", nameplateObj);
    f("nameplateText", nameplateText);
    f("typeDelay", typeDelay);
    f("pauseDelay", pauseDelay);
    f("autoPlayDelay", autoPlayDelay);
    f("profileLayout", profileLayout);
    f("narratorBack", narratorBack);
    f("normalBack", normalBack);
    f("profileArea", profileArea);
    f("occupation", occupation);
    f("age", age);
    f("arcaneArt", arcaneArt);
    f("testimonySection", testimonySection);
    f("testimonyCount", testimonyCount);
    f("leftArrow", leftArrow);
    f("rightArrow", rightArrow);
    f("presentButton", presentButton);
    f("interpretButton", interpretButton);
    f("pressButton", pressButton);
    f("nextDoggle", nextDoggle);
    f("normalColour", normalColour);
    f("thoughtColour", thoughtColour);
    f("monologueColour", monologueColour);
    f("cGroup", cGroup);
}

// Turns italic and bold markup into rich-text tags inside the text. For "a big cat" with "b" at
// position 2 and length 3, the tags belong at 2 and 5. The first insertion adds three units, so
// the closing tag goes in at 8, which gives "a <b>big</b> cat".
std::string DialogueGUI::InsertMarkupTags(const std::string& text,
                                          const std::vector<script::MarkupAttribute>& markup) {
    std::vector<TextAttribute> tags;
    for (const auto& attribute : markup) {
        // Other markup, such as pauses and shakes, leaves no trace in the text; TypeDialogue reads
        // it from the attributes.
        if (attribute.name != "i" && attribute.name != "b")
            continue;
        tags.push_back({attribute.position, "<" + attribute.name + ">"});
        tags.push_back({attribute.position + attribute.length, "</" + attribute.name + ">"});
    }
    // Tags that the comparison ranks equal keep the order they were pushed in, an attribute's
    // opening tag before its closing one.
    std::stable_sort(tags.begin(), tags.end(), TextAttribute::Sort);
    // Positions count code points of the plain text; each insertion shifts the later ones.
    std::vector<std::string> units = CodePoints(text);
    int inserted = 0;
    for (const auto& tag : tags) {
        // A position outside the text is moved to its nearest end, since inserting beyond the
        // vector would be undefined.
        int at = std::clamp(tag.insertIndex + inserted, 0, int(units.size()));
        std::vector<std::string> pieces = CodePoints(tag.text);
        units.insert(units.begin() + at, pieces.begin(), pieces.end());
        inserted += int(pieces.size());
    }
    std::string out;
    for (auto& u : units)
        out += u;
    return out;
}

void DialogueGUI::OnCreate() {
    instance = this;
    // A game may start before the first frame, so the box joins the runner as soon as both exist.
    if (auto* runner = DialogueRunner::instance.Get())
        runner->AddView(*this);
    SetDialogueText("");
    SetNameplateText("");
    BindTestimonyControls();
}

void DialogueGUI::OnDestroy() {
    if (auto* runner = DialogueRunner::instance.Get())
        runner->RemoveView(*this);
    SeenLines::Close();
}

void DialogueGUI::OnStart() {
    // The box serves whichever runner the scene has, after the runner's own views.
    if (auto* runner = DialogueRunner::instance.Get())
        runner->AddView(*this);
    if (auto* sfx = SFXHandler::instance.Get()) {
        blip_ = sfx->GetSFX(AUDIO_BLIP);
        highBlip_ = sfx->GetSFX(AUDIO_BLIP_HIGH);
    }
    UpdateTextSpeed();
}

// With a typeDelay of 0.04 and speed 0 the letter delays are 0.04, 0.02 for fast and 0.12 for slow
// lines; a speed other than 0 halves all of them. TypeDialogue copies the delays when its reveal
// begins, so a change shows from the next reveal.
void DialogueGUI::UpdateTextSpeed() {
    int speed = 0;
    if (Engine* engine = Engine::Instance())
        speed = engine->Prefs().GetInt("Text Speed", 0);
    float m = speed != 0 ? 0.5f : 1.0f;
    delays_.letter = typeDelay * m;
    delays_.fastLetter = typeDelay * m * 0.5f;
    delays_.slowLetter = typeDelay * m * 3;
    delays_.pause = pauseDelay * m;
    delays_.fastPause = pauseDelay * m * 0.5f;
    delays_.slowPause = pauseDelay * m * 3;
}

void DialogueGUI::UpdateFontSize() {
    auto* rect = dialogueText ? dialogueText->GetObject()->GetComponent<RectTransform>() : nullptr;
    if (!rect)
        return;
    // The rectangle may be waiting for its layout; its size must be the one it will be drawn at.
    LayoutRebuilder::ForceRebuild(LayoutRebuilder::LayoutRoot(rect));
    Vec2 size = rect->LocalRect().Size();
    // ResetBox compares these with the current size to decide whether the font must be fitted
    // again.
    fittedWidth_ = size.x;
    fittedHeight_ = size.y;
    dialogueText->SetAutoSize(false);
    // Fitted to a fixed sample and not to the current line, so that the letters keep one size from
    // line to line until the box itself changes.
    dialogueText->SetFontSize(dialogueText->FittingFontSize(LOREM));
}

void DialogueGUI::SetDialogueText(const std::string& dialogue) {
    if (dialogueText)
        dialogueText->SetText(dialogue);
}

void DialogueGUI::SetNameplateText(const std::string& nameplate) {
    if (nameplateText)
        nameplateText->SetText(nameplate);
}

void DialogueGUI::Show(Object* object, bool shown) {
    if (object)
        object->SetActive(shown);
}

void DialogueGUI::Show(const Ref<Image>& image, bool shown) {
    if (image)
        image->GetObject()->SetActive(shown);
}

// Hiding switches off the nameplate, the backs and the profile, but raising the alpha does not
// switch them on again. After a SetAlpha(0), ShowSpeakerBox or ShowNarratorBox has to bring back
// the right ones.
void DialogueGUI::SetAlpha(float alpha) {
    if (cGroup) {
        cGroup->SetAlpha(alpha);
        // An invisible box lets clicks through to what lies behind it.
        cGroup->SetBlocksRaycasts(alpha > 0);
    }
    if (alpha != 0)
        uiHidden_ = false;
    if (alpha == 0) {
        Show(nameplateObj.Get(), false);
        Show(narratorBack, false);
        Show(normalBack, false);
        Show(profileArea.Get(), false);
        // Hiding the box in the middle of a reveal completes the line instead of dropping it;
        // otherwise its callback would not be called and the script would stand still. The line
        // still ends in its own manner: on the next frame if it goes on by itself, else through
        // the usual wait.
        if (typeRoutine_.IsRunning()) {
            StopTypingDialogue();
            ShowWholeText(typingText_);
            progressWait_ =
                StartSequence(typingAutoProgress_ ? FinishNextFrame() : WaitForProgressInput());
        }
    }
}

float DialogueGUI::GetAlpha() const {
    return cGroup ? cGroup->Alpha() : 1.0f;
}

void DialogueGUI::SetLetterVisibility(Colour colour, int char_index) {
    // Callers count the units of the tagged text, which may run past the letters actually laid
    // out; such indices are ignored.
    if (!dialogueText || char_index < 0 || char_index >= dialogueText->CharacterCount())
        return;
    dialogueText->SetCharacterColour(char_index, colour);
}

void DialogueGUI::PushColours() {
    if (dialogueText)
        dialogueText->PushColours();
}

// Leaves the text and `nextAction_` as they are. The caller must show the whole text and start a
// new wait, or nothing will finish the line.
void DialogueGUI::StopTypingDialogue() {
    typeRoutine_.Stop();
    typeRoutine_ = {};
    StopSpeakerTalking();
}

void DialogueGUI::StopSpeakerTalking() {
    if (auto* speaker = currentSpeaker_.Get())
        speaker->SetTalking(false);
    currentSpeaker_ = {};
}

const CharacterData* DialogueGUI::SpeakerCharacter(const std::string& refName) {
    auto* library = CharacterLibrary::instance.Get();
    if (!library)
        return nullptr;
    const CharacterData* character = library->GetCharacter(refName);
    // The partner takes over when a duo is current and its target is not the first member. If the
    // library lacks the partner, the named character is kept.
    if (character && !character->duoPartnerName.empty())
        if (auto* duo = CharacterDuo::currentDuo.Get(); duo && !duo->targetIsFirst)
            if (const auto* partner = library->GetCharacter(character->duoPartnerName))
                return partner;
    return character;
}

void DialogueGUI::ShakeScreen() {
    if (auto* shaker = ScreenShaker::instance.Get())
        shaker->ShakeOnce(0);
}

bool DialogueGUI::isAutoPlaying() const {
    // InterruptLine clears the player's own switch, but the automated playthrough keeps this true
    // all the same.
    return autoPlaying_ || AutomatedTester::AutoTestOn();
}

void DialogueGUI::PlayVoice(bool high) {
    if (auto* sfx = SFXHandler::instance.Get())
        sfx->PlaySFX(high ? highBlip_ : blip_);
}

bool DialogueGUI::ProgressPressed() const {
    auto* input = Tallowmere::RebindableKeys::InputController::instance.Get();
    return input && input->GetKeyDown(PROGRESS_INPUT);
}

void DialogueGUI::RequestInterrupt() {
    if (auto* runner = DialogueRunner::instance.Get(); runner && runner->HasDialogue())
        runner->GetDialogue().RequestInterrupt();
}

void DialogueGUI::RunLine(const script::Line& line, std::function<void()> onDialogueLineFinished) {
    bool hastur = std::any_of(line.tags.begin(), line.tags.end(),
                              [](const std::string& t) { return SplitTag(t).first == "hastur"; });
    // A line with this tag is kept out of the history but runs like the others.
    if (!hastur)
        dialogueHistory_.push_back(line);
    StartSequence(RunLineRoutine(line, std::move(onDialogueLineFinished)));
}

// The line is taken by value because the sequence lives on over many frames, after the caller's
// reference may have ended.
Sequence DialogueGUI::RunLineRoutine(script::Line line,
                                     std::function<void()> onDialogueLineFinished) {
    ResetBox();
    const LineTags tags = LineTags::Read(line.tags);
    noSkip_ = tags.noSkip;
    lineID_ = line.id;
    Engine* engine = Engine::Instance();
    // Read before FinishLine adds this line to the seen ones, so a first reading cannot be
    // skipped.
    lineSeen_ = engine && SeenLines::Of(engine->Prefs()).Contains(line.id);
    const bool speaker = IsSpeaker(line.characterName);
    Colour textColour = normalColour;
    bool thought = false;
    Ref<CharacterPortrait> portrait;
    RevealPace pace{tags.fast, tags.slow, tags.autoProgress, false};

    if (!speaker) {
        ShowNarratorBox();
    } else {
        const LineSpeaker who = FindSpeaker(line.characterName, tags);
        pace.highVoice = who.character && who.character->voiceHigh;
        readEmotions_ = tags.eyeEmotion;
        visibleThought_ = ThoughtOf(line);
        // A line in brackets is the speaker's monologue; a "thought" tag marks a thought.
        thought = tags.thought;
        if (tags.thought)
            textColour = thoughtColour;
        // The size test guards front() and back(), which are undefined on an empty text. Coming
        // after the tag, the brackets decide the colour when a line has both.
        if (line.text.size() >= 2 && line.text.front() == '(' && line.text.back() == ')') {
            thought = true;
            textColour = monologueColour;
        }
        // Only a dramatic line keeps (or brings) a close-up.
        if (!tags.dramatic)
            if (CloseUpLoader* closeUps = CloseUpLoader::instance.Get())
                closeUps->UnloadCloseUp();
        FillProfile(who, tags);
        // The arguments go by reference; they live in this sequence, which stays suspended until
        // the staging is done.
        co_await StageSpeaker(who, tags, portrait);
        // Staging may have hidden the box for a start-up animation, which also switched its parts
        // off. They are put back here, and the alpha follows once the emotion is set.
        ShowSpeakerBox(who);
        if (portrait && !tags.emotion.empty())
            co_await portrait->SetEmotion(tags.emotion);
        SetAlpha(1);
        // A thought or monologue is not spoken aloud, so the portrait does not talk.
        if (portrait && !thought && !tags.noPortrait)
            portrait->SetTalking(true);
        // Clears what the previous line left; this line's own thought and emotions come up in
        // CompletionExtras, when its text is complete.
        ThoughtTestimonyGUI::UnloadLoaded();
        EmotionDisplay::StartHiding();
    }
    if (dialogueText)
        dialogueText->SetColour(textColour);

    SetLineEnding(tags, speaker);
    if (tags.shake || (speaker && tags.dramatic))
        ShakeScreen();
    // The callback and the line ending must be in place before the reveal starts, because the
    // reveal leads to FinishLine and the waits that use them.
    nextAction_ = std::move(onDialogueLineFinished);
    typeRoutine_ = StartSequence(TypeDialogue(line, portrait, pace));

    // A printed line shows whole on the next frame.
    co_await WaitFrame();
    if (tags.print || (SkipWanted() && typeRoutine_.IsRunning()))
        RequestInterrupt();
}

void DialogueGUI::ResetBox() {
    if (auto* rect =
            dialogueText ? dialogueText->GetObject()->GetComponent<RectTransform>() : nullptr) {
        Vec2 size = rect->LocalRect().Size();
        // Fitting forces a layout, so it is done only when the box has changed size since the last
        // fit.
        if (size.x != fittedWidth_ || size.y != fittedHeight_)
            UpdateFontSize();
    }
    SetDialogueText("");
    if (dialogueText)
        dialogueText->SetColour(normalColour);
    Show(nextDoggle ? nextDoggle->GetObject() : nullptr, false);
    if (testimonyCount)
        testimonyCount->SetText("");
    Show(leftArrow.Get(), false);
    Show(rightArrow.Get(), false);
    // This also cancels the hide-interface key, so each new line starts visible.
    SetAlpha(1);
    readEmotions_.clear();
}

void DialogueGUI::ShowNarratorBox() {
    Show(nameplateObj.Get(), false);
    Show(narratorBack, true);
    Show(normalBack, false);
    Show(profileArea.Get(), false);
}

// Settles which name is shown. The library's display name replaces the script's name, an alias
// replaces both, and a duo's second member comes last of all. A name the library does not know is
// used as it stands.
DialogueGUI::LineSpeaker DialogueGUI::FindSpeaker(const std::string& name,
                                                  const LineTags& tags) const {
    LineSpeaker who{name, name, nullptr};
    auto* library = CharacterLibrary::instance.Get();
    if (library) {
        if (std::string full = library->GetFullName(name); !full.empty()) {
            who.refName = full;
            if (const auto* character = library->GetCharacter(full))
                who.displayName = character->displayName;
        }
    }
    if (tags.alias)
        who.displayName = *tags.alias;
    // A duo speaking through its second member shows that member's name, alias or not.
    who.character = SpeakerCharacter(who.refName);
    // A different record than the one filed under `refName` means that SpeakerCharacter has put
    // the partner in.
    if (who.character && who.character != (library ? library->GetCharacter(who.refName) : nullptr))
        who.displayName = who.character->displayName;
    return who;
}

void DialogueGUI::FillProfile(const LineSpeaker& speaker, const LineTags& tags) {
    const CharacterData* character = speaker.character;
    std::string shownOccupation = tags.occupation;
    // The line's own tag comes first, then the override in the game state, then the authored
    // occupation.
    if (shownOccupation.empty())
        if (auto* state = GameStateHandler::instance.Get())
            shownOccupation = state->gameState.GetOccupationOverride(speaker.refName);
    if (shownOccupation.empty() && character)
        shownOccupation = character->occupation;
    std::string shownAge = character ? character->age : std::string();
    // An age of "30" with a reduction of 8 is shown as 22; a text such as "about 30" is shown
    // unchanged.
    if (int years = 0; character && ReadWholeInt(character->age, years))
        shownAge = std::to_string(years - tags.ageReduction);
    std::string shownArt = character ? character->arcaneArt : std::string();
    // An alias masks all three facts, even an occupation given by the line's tag, so that the
    // profile does not give the speaker away.
    const bool alias = tags.alias.has_value();
    if (occupation)
        occupation->SetText(std::string("Occupation: ") + (alias ? "???" : shownOccupation));
    if (age)
        age->SetText(std::string("Age: ") + (alias ? "???" : shownAge));
    if (arcaneArt)
        arcaneArt->SetText(std::string("Arcane Art: ") + (alias ? "???" : shownArt));
    if (profileLayout)
        profileLayout->RebuildNow();
}

// Puts the speaker in view and hands back the portrait that is to talk, which stays empty when
// there is none. With a courtroom, the speaker's role decides both portrait and view; without one,
// no view is set, and the protagonist gets no portrait.
Sequence DialogueGUI::StageSpeaker(const LineSpeaker& speaker, const LineTags& tags,
                                   Ref<CharacterPortrait>& portrait) {
    auto* handler = PortraitHandler::instance.Get();
    Ref<CourtroomHandler> court = CourtroomHandler::instance;
    const std::string& name = speaker.refName;
    using View = CourtroomHandler::View;
    View view = View::Witness;
    const bool courtRole = court && (name == court->defenseName || name == court->prosecutorName ||
                                     name == court->judgeName || name == court->assistantName);
    if ((court && !courtRole) || (!court && handler && name != handler->protagonist)) {
        // Everyone but the courtroom's fixed roles stands on stage (at the witness stand in a
        // trial); outside a trial, everyone but the protagonist.
        if (handler) {
            if (!tags.noPortrait) {
                // A character already on stage stays as it is; reloading happens for another name
                // or when the portrait has gone.
                if (name != handler->currentCharName || !handler->currentChar)
                    handler->LoadCharacter(name, PortraitHandler::DEFAULT_EMOTION);
            } else if (auto* current = handler->currentChar.Get()) {
                // The sequence runs on the portrait itself and is not waited for, so the line
                // starts while the character leaves.
                current->StartSequence(current->UnloadCharacter());
            }
            portrait = handler->currentChar;
        }
    } else if (court && (name == court->defenseName || name == court->prosecutorName)) {
        const bool defence = name == court->defenseName;
        // Without a portrait the view stays where it is, and whoever is on stage is handed back.
        if (tags.noPortrait) {
            portrait = handler ? handler->currentChar : Ref<CharacterPortrait>();
            view = court->currentView;
        } else {
            if (tags.dramatic) {
                CloseUpLoader* closeUps = CloseUpLoader::instance.Get();
                if (closeUps)
                    closeUps->LoadCloseUp(name);
                portrait = closeUps ? closeUps->portInst : Ref<CharacterPortrait>();
            } else {
                portrait = defence ? court->defense : court->prosecutor;
            }
            view = defence ? View::Defense : View::Prosecution;
        }
    } else if (court && name == court->judgeName) {
        view = View::Judge;
        co_await court->SetView(View::Judge, tags.emotion);
        // Read after the wait, and `court` is tested again, because the courtroom may be gone by
        // the time the view has changed.
        portrait = court ? court->judge : Ref<CharacterPortrait>();
    } else if (court && name == court->assistantName) {
        view = View::Assistant;
        co_await court->SetView(View::Assistant, tags.emotion);
        portrait = court ? court->assistant : Ref<CharacterPortrait>();
    }

    // The emotion is prepared at once so that no frame shows the old one.
    if (portrait && !tags.emotion.empty())
        portrait->PrepareEmotion(tags.emotion);
    // The judge's branch has already changed the view, so it is left out here.
    if (court && view != View::Judge) {
        // A start-up animation plays with the box out of the way.
        if (portrait && !portrait->currentEmotion.startup.empty())
            SetAlpha(0);
        if (tags.dramatic)
            court->CutToNextView();
        co_await court->SetView(view, tags.emotion);
    }
}

void DialogueGUI::ShowSpeakerBox(const LineSpeaker& speaker) {
    SetNameplateText(speaker.displayName);
    Show(nameplateObj.Get(), !speaker.refName.empty());
    Show(narratorBack, false);
    Show(normalBack, true);
    Show(profileArea.Get(), true);
}

// A `skipTime_` above 0 makes WaitForProgressInput end the line by itself after that many seconds.
// A skip tag with 0 seconds still stops the keys from cutting the reveal short, but the finished
// line then waits as usual.
void DialogueGUI::SetLineEnding(const LineTags& tags, bool speaker) {
    interruptDisabled_ = tags.skip;
    skipTime_ = tags.skip ? tags.skipSeconds : 0;
    if (speaker && tags.hastur) {
        interruptDisabled_ = true;
        skipTime_ = 0.1f;
    }
}

Sequence DialogueGUI::TypeDialogue(script::Line line, Ref<CharacterPortrait> portrait,
                                   RevealPace pace) {
    currentSpeaker_ = portrait;
    // Kept in members as well, because SetAlpha may have to complete this line from outside the
    // sequence.
    typingText_ = InsertMarkupTags(line.text, line.attributes);
    typingAutoProgress_ = pace.autoProgress;
    co_await WaitFrame();

    // The text goes in whole and transparent, so that it is laid out where it will end.
    std::vector<int> pauses, shakes;
    for (const auto& attribute : line.attributes) {
        if (attribute.name == "p")
            pauses.push_back(attribute.position);
        else if (attribute.name == "s")
            shakes.push_back(attribute.position);
    }
    SetDialogueText(std::string(CLEAR_RICH) + typingText_ + COLOUR_CLOSE);
    co_await WaitFrame();

    // By now the text has been laid out, so each letter can be made transparent on its own and
    // then coloured in turn.
    if (dialogueText) {
        int count = int(CodePoints(dialogueText->GetText()).size());
        for (int i = 0; i < count; ++i)
            SetLetterVisibility(Colour::Clear(), i);
        PushColours();
    }
    PlayVoice(pace.highVoice);
    int letterCount = 0;
    float letterWait = pace.slow   ? delays_.slowLetter
                       : pace.fast ? delays_.fastLetter
                                   : delays_.letter;
    float pauseWait = pace.slow ? delays_.slowPause : pace.fast ? delays_.fastPause : delays_.pause;

    // Letter by letter; the inserted tags count as steps. Each letter is due a delay after the
    // one before, counted from the start of the reveal: a frame longer than the delay (a slow
    // or busy machine, a window drawn in software) shows the letters that fell due in it,
    // instead of one a frame, so the text speed does not sink with the frame rate.
    std::vector<std::string> units = CodePoints(typingText_);
    double due = GetScene() ? GetScene()->Time() : 0;
    for (int i = 0; i < int(units.size()); ++i) {
        if (std::find(shakes.begin(), shakes.end(), i) != shakes.end())
            ShakeScreen();
        // A blip sounds at each space and otherwise after eight letters. In a first word of 20
        // letters it comes with the 9th and the 17th, after the opening one above.
        if (units[size_t(i)] == " " || letterCount >= 8) {
            PlayVoice(pace.highVoice);
            letterCount = 1;
        } else {
            ++letterCount;
        }
        SetLetterVisibility(dialogueText ? dialogueText->GetColour() : normalColour, i);
        PushColours();
        if (AutomatedTester::FastModeOn()) {
            // Fast mode gives up a frame at every fourth unit (0, 4, 8 and so on) and ignores the
            // delays and pauses.
            if (i % 4 == 0)
                co_await WaitFrame();
        } else {
            // The test looks one unit ahead, so a pause marked at 5 falls after unit 4 is shown
            // and before unit 5.
            const bool pause = std::find(pauses.begin(), pauses.end(), i + 1) != pauses.end();
            // With a delay of 0.03 s and a frame of 0.1 s, the three letters due at 0.03, 0.06 and
            // 0.09 appear together, and the next waits for 0.12.
            due += pause ? pauseWait : letterWait;
            // A microsecond's slack: the delays are floats and add up letter after letter.
            constexpr double SLACK = 1e-6;
            // Without a scene there is no clock; `now` equals `due` and the text appears without
            // waiting.
            const double now = GetScene() ? GetScene()->Time() : due;
            if (due > now + SLACK)
                co_await WaitSeconds(due - now - SLACK);
        }
    }

    StopSpeakerTalking();
    // The handle is dropped from inside the sequence, before the wait for the player. From here on
    // SetAlpha and OnUpdate find no reveal to cut short.
    typeRoutine_ = {};
    CompletionExtras();
    Show(nextDoggle ? nextDoggle->GetObject() : nullptr, !isAutoPlaying());
    if (pace.autoProgress) {
        co_await WaitFrame();
        FinishLine();
    } else {
        progressWait_ = StartSequence(WaitForProgressInput());
        co_await progressWait_;
    }
}

// Completes a line whose reveal was stopped. The caller stops the reveal first, as it would
// otherwise go on colouring letters of the replaced text.
void DialogueGUI::ShowWholeText(const std::string& tagged) {
    SetDialogueText(tagged);
    CompletionExtras();
    if (dialogueText) {
        Colour colour = dialogueText->GetColour();
        int count = int(CodePoints(tagged).size());
        // Letters the reveal had not reached may still be transparent, so each one gets the text's
        // own colour.
        for (int i = 0; i < count; ++i)
            SetLetterVisibility(colour, i);
        PushColours();
    }
}

void DialogueGUI::FinishLine() {
    progressWait_ = {};
    // A line that has run its course has been read, whatever ended it; the automated
    // playthrough reads nothing on the player's behalf.
    if (Engine* engine = Engine::Instance(); engine && !AutomatedTester::AutoTestOn())
        SeenLines::Of(engine->Prefs()).Add(lineID_);
    if (auto action = std::move(nextAction_)) {
        // The callback is moved out and the member emptied before the call, because the callback
        // may start the next line, which stores its own. Clearing afterwards could wipe that one
        // out. The explicit null is needed since a moved-from std::function may hold anything.
        nextAction_ = nullptr;
        action();
    }
}

// The frame in between keeps the callback from running inside the SetAlpha call that started this.
Sequence DialogueGUI::FinishNextFrame() {
    co_await WaitFrame();
    FinishLine();
}

// Ends the line by the first rule that applies: fast mode, a set time, autoplay, then a key.
Sequence DialogueGUI::WaitForProgressInput() {
    // Lets the frame of the key press that completed the text pass, so that one press does not
    // also dismiss the line.
    co_await WaitFrame();
    if (AutomatedTester::FastModeOn()) {
        FinishLine();
        co_return;
    }
    if (skipTime_ > 0) {
        co_await WaitSeconds(skipTime_);
        FinishLine();
        co_return;
    }
    if (isAutoPlaying()) {
        float timer = 0;
        // The loop does not look at the autoplay switch again, so turning autoplay off takes
        // effect with the next wait.
        for (;;) {
            if (timer >= autoPlayDelay || (ProgressPressed() && progressBlock == 0) ||
                SkipWanted()) {
                FinishLine();
                co_return;
            }
            timer += GetScene()->DeltaTime();
            co_await WaitFrame();
        }
    }
    // Switching autoplay on during this wait ends the line at once, without the autoplay delay.
    while (!(isAutoPlaying() || (ProgressPressed() && progressBlock == 0) || SkipWanted()))
        co_await WaitFrame();
    FinishLine();
}

bool DialogueGUI::SkipWanted() const {
    if (!lineSeen_ || noSkip_ || progressBlock != 0 || AutomatedTester::AutoTestOn())
        return false;
    auto* input = Tallowmere::RebindableKeys::InputController::instance.Get();
    // Tests whether the key is held, not freshly pressed, so that holding it runs through one seen
    // line after another.
    return input && input->GetKey(SKIP);
}

void DialogueGUI::InterruptLine(const script::Line& line,
                                std::function<void()> onDialogueLineFinished) {
    // Cutting a line short also ends autoplay, so the completed text stays until the player moves
    // on.
    autoPlaying_ = false;
    StopTypingDialogue();
    Show(nextDoggle ? nextDoggle->GetObject() : nullptr, true);
    ShowWholeText(InsertMarkupTags(line.text, line.attributes));
    // The callback that came with the interruption replaces the one stored by RunLineRoutine, so
    // the line is still answered once.
    nextAction_ = std::move(onDialogueLineFinished);
    progressWait_ = StartSequence(WaitForProgressInput());
}

// Runs when the text is complete, whether the reveal got there or was cut short, so both ways emit
// the event and show the thought and emotions.
void DialogueGUI::CompletionExtras() {
    GameEvents::Emit("line-completed");
    if (!visibleThought_.empty())
        ThoughtTestimonyGUI::ShowThought(visibleThought_);
    // Cleared once shown, so that completing the text again does not bring the thought up a second
    // time.
    visibleThought_.clear();
    if (!readEmotions_.empty())
        if (EmotionDisplay* display = EmotionDisplay::instance.Get())
            display->SetEmotions(Contains(readEmotions_, "Happy"), Contains(readEmotions_, "Sad"),
                                 Contains(readEmotions_, "Angry"),
                                 Contains(readEmotions_, "Scared") ||
                                     Contains(readEmotions_, "Fear"));
}

void DialogueGUI::OnUpdate() {
    // Only a running reveal is interrupted here; once the text is complete, the same keys are read
    // by WaitForProgressInput.
    if (!noSkip_ && progressBlock == 0 && !interruptDisabled_ &&
        (ProgressPressed() || SkipWanted()) && typeRoutine_.IsRunning())
        RequestInterrupt();
    // On the title screen these keys belong to nobody: the box is not in play there. The title's
    // instance lives until a game starts (the restore takes it down).
    bool titleActive = false;
    if (GUILoader* loader = GUILoader::instance.Get())
        for (const LoadableGUI& record : loader->guiElements)
            if (record.name == GUILoader::TITLE_SCREEN)
                titleActive = record.LiveInstance() != nullptr;
    auto* input = Tallowmere::RebindableKeys::InputController::instance.Get();
    if (input && !titleActive && !Platform::IsMobilePlatform()) {
        if (input->GetKeyDown(HIDE_UI)) {
            uiHidden_ = !uiHidden_;
            // The group's alpha is set directly and not through SetAlpha, which would switch the
            // box's parts off and complete a line still being revealed.
            if (cGroup)
                cGroup->SetAlpha(uiHidden_ ? 0 : 1);
        }
        if (input->GetKeyDown(AUTOPLAY))
            autoPlaying_ = !autoPlaying_;
    }
    TestimonyKeys();
}

CORVANE_COMPONENT(DialogueGUI);

} // namespace corvane::game
