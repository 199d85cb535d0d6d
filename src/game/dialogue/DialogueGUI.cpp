#include "game/dialogue/DialogueGUI.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/gui/AlphaGroup.h"
#include "engine/gui/Image.h"
#include "engine/gui/LayoutGroup.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/Text.h"
#include "engine/runtime/Engine.h"
#include "engine/services/Platform.h"
#include "game/GameEvents.h"
#include "game/audio/SFXHandler.h"
#include "game/dialogue/AutomatedTester.h"
#include "game/dialogue/DialogueRunner.h"
#include "game/effects/ScreenShaker.h"
#include "game/gui/GUILoader.h"
#include "game/input/InputController.h"
#include "game/stage/CharacterDuo.h"
#include "game/stage/CharacterLibrary.h"
#include "game/stage/CharacterPortrait.h"
#include "game/stage/PortraitHandler.h"
#include "game/state/GameStateHandler.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace corvane::game {

namespace {

bool IsBlank(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); });
}

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

int ReadInt(const std::string& text) {
    std::string t = Trim(text);
    int value = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    return (ec == std::errc() && end == t.data() + t.size()) ? value : 0;
}

// An age text reads as a number only when it is one whole integer ("30", not "about 30").
bool ReadWholeInt(const std::string& text, int& value) {
    std::string t = Trim(text);
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    return !t.empty() && ec == std::errc() && end == t.data() + t.size();
}

float ReadDecimal(const std::string& text) {
    std::string t = Trim(text);
    float value = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    return (ec == std::errc() && end == t.data() + t.size()) ? value : 0.0f;
}

// Code points of a UTF-8 text, so that markup positions (which count code points) line up.
std::vector<std::string> CodePoints(const std::string& text) {
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        n = std::min(n, text.size() - i);
        out.push_back(text.substr(i, n));
        i += n;
    }
    return out;
}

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
    f("nextDoggle", nextDoggle);
    f("normalColour", normalColour);
    f("thoughtColour", thoughtColour);
    f("monologueColour", monologueColour);
    f("cGroup", cGroup);
}

std::pair<std::string, std::string> DialogueGUI::SplitTag(const std::string& tag) {
    size_t first = tag.find(':');
    if (first == std::string::npos)
        return {tag, ""};
    size_t second = tag.find(':', first + 1);
    return {tag.substr(0, first),
            tag.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1)};
}

std::string DialogueGUI::InsertMarkupTags(const std::string& text,
                                          const std::vector<script::MarkupAttribute>& markup) {
    std::vector<TextAttribute> tags;
    for (const auto& attribute : markup) {
        if (attribute.name != "i" && attribute.name != "b")
            continue;
        tags.push_back({attribute.position, "<" + attribute.name + ">"});
        tags.push_back({attribute.position + attribute.length, "</" + attribute.name + ">"});
    }
    std::stable_sort(tags.begin(), tags.end(), TextAttribute::Sort);
    // Positions count code points of the plain text; each insertion shifts the later ones.
    std::vector<std::string> units = CodePoints(text);
    int inserted = 0;
    for (const auto& tag : tags) {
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
    fontSizeRoutine_ = StartSequence(UpdateFontSizeRoutine());
}

void DialogueGUI::OnDestroy() {
    if (auto* runner = DialogueRunner::instance.Get())
        runner->RemoveView(*this);
}

void DialogueGUI::OnStart() {
    // The box serves whichever runner the scene has, after the runner's own views.
    if (auto* runner = DialogueRunner::instance.Get())
        runner->AddView(*this);
    if (auto* sfx = SFXHandler::instance.Get()) {
        blip = sfx->GetSFX(AUDIO_BLIP);
        highBlip = sfx->GetSFX(AUDIO_BLIP_HIGH);
    }
    UpdateTextSpeed();
}

void DialogueGUI::UpdateTextSpeed() {
    int speed = 0;
    if (Engine* engine = Engine::Instance())
        speed = engine->Prefs().GetInt("Text Speed", 0);
    float m = speed != 0 ? 0.5f : 1.0f;
    textWait = typeDelay * m;
    fastTextWait = typeDelay * m * 0.5f;
    slowTextWait = typeDelay * m * 3;
    textPause = pauseDelay * m;
    fastTextPause = pauseDelay * m * 0.5f;
    slowTextPause = pauseDelay * m * 3;
}

void DialogueGUI::UpdateFontSize() {
    fontSizeRoutine_.Stop();
    fontSizeRoutine_ = StartSequence(UpdateFontSizeRoutine());
}

Sequence DialogueGUI::UpdateFontSizeRoutine() {
    if (!dialogueText)
        co_return;
    std::string kept = dialogueText->GetText();
    Colour keptColour = dialogueText->GetColour();
    dialogueText->SetColour(Colour::Clear());
    dialogueText->SetAutoSize(true);
    dialogueText->SetText(LOREM);
    co_await WaitFrame();
    if (!dialogueText)
        co_return;
    int found = dialogueText->FontSizeUsed();
    dialogueText->SetAutoSize(false);
    dialogueText->SetFontSize(found);
    co_await WaitFrame();
    if (!dialogueText)
        co_return;
    dialogueText->SetText(kept);
    dialogueText->SetColour(keptColour);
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

void DialogueGUI::SetAlpha(float alpha) {
    if (cGroup) {
        cGroup->SetAlpha(alpha);
        cGroup->SetBlocksRaycasts(alpha > 0);
    }
    if (alpha != 0)
        uiHidden = false;
    if (alpha == 0) {
        Show(nameplateObj.Get(), false);
        Show(narratorBack, false);
        Show(normalBack, false);
        Show(profileArea.Get(), false);
        typeRoutine = {};
    }
}

float DialogueGUI::GetAlpha() const { return cGroup ? cGroup->Alpha() : 1.0f; }

void DialogueGUI::SetLetterVisibility(Colour colour, int char_index) {
    if (!dialogueText || char_index < 0 || char_index >= dialogueText->CharacterCount())
        return;
    dialogueText->SetCharacterColour(char_index, colour);
}

void DialogueGUI::PushColours() {
    if (dialogueText)
        dialogueText->PushColours();
}

void DialogueGUI::StopTypingDialogue() {
    typeRoutine.Stop();
    typeRoutine = {};
    StopSpeakerTalking();
}

void DialogueGUI::StopSpeakerTalking() {
    if (auto* speaker = currentSpeaker.Get())
        speaker->SetTalking(false);
    currentSpeaker = {};
}

const CharacterData* DialogueGUI::SpeakerCharacter(const std::string& refName) {
    auto* library = CharacterLibrary::instance.Get();
    if (!library)
        return nullptr;
    const CharacterData* character = library->GetCharacter(refName);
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

bool DialogueGUI::isAutoPlaying() const { return autoPlaying || AutomatedTester::AutoTestOn(); }

void DialogueGUI::PlayVoice(bool high) {
    if (auto* sfx = SFXHandler::instance.Get())
        sfx->PlaySFX(high ? highBlip : blip);
}

bool DialogueGUI::ProgressPressed() const {
    auto* input = Tallowmere::RebindableKeys::InputController::instance.Get();
    return input && input->GetKeyDown(PROGRESS_INPUT);
}

void DialogueGUI::RunLine(const script::Line& line, std::function<void()> onDialogueLineFinished) {
    bool hastur = std::any_of(line.tags.begin(), line.tags.end(),
                              [](const std::string& t) { return SplitTag(t).first == "hastur"; });
    if (!hastur)
        dialogueHistory.push_back(line);
    StartSequence(RunLineRoutine(line, std::move(onDialogueLineFinished)));
}

Sequence DialogueGUI::RunLineRoutine(script::Line line, std::function<void()> onDialogueLineFinished) {
    // 1. Reset the box and the line's state.
    SetDialogueText("");
    Colour textColour = normalColour;
    if (dialogueText)
        dialogueText->SetColour(textColour);
    Show(nextDoggle ? nextDoggle->GetObject() : nullptr, false);
    if (testimonyCount)
        testimonyCount->SetText("");
    Show(leftArrow.Get(), false);
    Show(rightArrow.Get(), false);
    SetAlpha(1);
    readEmotions.clear();
    bool thought = false;
    noSkip = false;
    bool autoProgress = false;
    bool shake = false;
    bool hastur = false;
    Ref<CharacterPortrait> portrait;

    // 2. Tags read for every line.
    for (const auto& tag : line.tags) {
        auto key = SplitTag(tag).first;
        if (key == "noskip")
            noSkip = true;
        else if (key == "autoprog")
            autoProgress = true;
    }

    const bool speaker = !(line.characterName == "Narrator" || IsBlank(line.characterName));
    if (!speaker) {
        // 3. The narrator: no nameplate, the narrator's background, no profile.
        Show(nameplateObj.Get(), false);
        Show(narratorBack, true);
        Show(normalBack, false);
        Show(profileArea.Get(), false);
    } else {
        // 4. Speaker names.
        std::string refName = line.characterName;
        std::string displayName = refName;
        auto* library = CharacterLibrary::instance.Get();
        if (library) {
            if (std::string full = library->GetFullName(refName); !full.empty()) {
                refName = full;
                if (const auto* character = library->GetCharacter(full))
                    displayName = character->displayName;
            }
        }
        bool dramatic = false;
        bool noPortrait = false;
        std::string emotion;
        int ageReduction = 0;
        bool alias = false;
        std::string occupationTag;

        // 5. Speaker tags.
        for (const auto& tag : line.tags) {
            auto [key, value] = SplitTag(tag);
            if (key == "thought") {
                thought = true;
                textColour = thoughtColour;
            } else if (key == "eyeemotion" || key == "eye") {
                readEmotions = value;
            } else if (key == "hastur") {
                hastur = true;
            } else if (key == "ageminus") {
                ageReduction = ReadInt(value);
            } else if (key == "alias") {
                displayName = value;
                std::replace(displayName.begin(), displayName.end(), '_', ' ');
                alias = true;
            } else if (key == "noportrait") {
                noPortrait = true;
            } else if (key == "emo") {
                emotion = value;
            } else if (key == "occup") {
                occupationTag = value;
            } else if (key == "dramatic") {
                dramatic = true;
                shake = true;
            }
        }

        // 6. Monologue in brackets.
        if (line.text.size() >= 2 && line.text.front() == '(' && line.text.back() == ')') {
            thought = true;
            textColour = monologueColour;
        }

        // 7. The thought text carried by the markup.
        visibleThought.clear();
        for (const auto& attribute : line.fullAttributes)
            if (attribute.name == "mind")
                if (auto it = attribute.properties.find("mind"); it != attribute.properties.end())
                    visibleThought = it->second.ToString();

        // 8. A dramatic line would keep its speaker's close-up; the game has no close-ups yet, so
        // "dramatic" only shakes the screen.
        (void)dramatic;
        // 9. Profile. A duo speaking through its second member shows that member's data.
        const CharacterData* character = SpeakerCharacter(refName);
        if (character && character != (library ? library->GetCharacter(refName) : nullptr))
            displayName = character->displayName;
        std::string shownOccupation = occupationTag;
        if (shownOccupation.empty())
            if (auto* state = GameStateHandler::instance.Get())
                shownOccupation = state->gameState.GetOccupationOverride(refName);
        if (shownOccupation.empty() && character)
            shownOccupation = character->occupation;
        std::string shownAge = character ? character->age : std::string();
        if (int years = 0; character && ReadWholeInt(character->age, years))
            shownAge = std::to_string(years - ageReduction);
        std::string shownArt = character ? character->arcaneArt : std::string();
        if (occupation)
            occupation->SetText(std::string("Occupation: ") + (alias ? "???" : shownOccupation));
        if (age)
            age->SetText(std::string("Age: ") + (alias ? "???" : shownAge));
        if (arcaneArt)
            arcaneArt->SetText(std::string("Arcane Art: ") + (alias ? "???" : shownArt));

        // 10. Nudge the profile layout so that it rebuilds with the new texts.
        if (profileLayout) {
            profileLayout->SetSpacing(profileLayout->Spacing() + 0.1f);
            co_await WaitFrame();
            if (profileLayout)
                profileLayout->SetSpacing(profileLayout->Spacing() - 0.1f);
        } else {
            co_await WaitFrame();
        }

        // 11. Stage. Outside the courtroom every speaker but the protagonist stands on stage.
        auto* handler = PortraitHandler::instance.Get();
        if (handler && refName != handler->protagonist) {
            if (!noPortrait) {
                if (refName != handler->currentCharName || !handler->currentChar)
                    handler->LoadCharacter(refName, PortraitHandler::DEFAULT_EMOTION);
            } else if (auto* current = handler->currentChar.Get()) {
                current->StartSequence(current->UnloadCharacter());
            }
            portrait = handler->currentChar;
        }

        // 12. The emotion is prepared at once so that no frame shows the old one.
        if (portrait && !emotion.empty())
            portrait->PrepareEmotion(emotion);

        // 13. Nameplate and backgrounds.
        SetNameplateText(displayName);
        Show(nameplateObj.Get(), !refName.empty());
        Show(narratorBack, false);
        Show(normalBack, true);
        Show(profileArea.Get(), true);
        if (portrait) {
            if (!emotion.empty())
                co_await portrait->SetEmotion(emotion);
            SetAlpha(1);
            if (portrait && !thought && !noPortrait)
                portrait->SetTalking(true);
        } else {
            SetAlpha(1);
        }
    }
    if (dialogueText)
        dialogueText->SetColour(textColour);

    // 14. Pacing.
    bool print = false, fast = false, slow = false;
    skip_time = 0;
    interrupt_disabled = false;
    for (const auto& tag : line.tags) {
        auto [key, value] = SplitTag(tag);
        if (key == "shake")
            shake = true;
        else if (key == "fast")
            fast = true;
        else if (key == "slow")
            slow = true;
        else if (key == "print")
            print = true;
        else if (key == "skip") {
            interrupt_disabled = true;
            skip_time = ReadDecimal(value);
        }
    }
    if (speaker && hastur) {
        interrupt_disabled = true;
        skip_time = 0.1f;
    }

    // 15. Start the reveal.
    if (shake)
        ShakeScreen();
    nextAction = std::move(onDialogueLineFinished);
    typeRoutine = StartSequence(TypeDialogue(line, portrait, fast, slow, autoProgress));

    // 16. A printed line shows whole on the next frame.
    co_await WaitFrame();
    if (print)
        if (auto* runner = DialogueRunner::instance.Get(); runner && runner->HasDialogue())
            runner->GetDialogue().RequestInterrupt();
}

Sequence DialogueGUI::TypeDialogue(script::Line line, Ref<CharacterPortrait> portrait, bool fast_text,
                                   bool slow_text, bool auto_prog) {
    // 1. Speaker and voice.
    currentSpeaker = portrait;
    highVoice_ = false;
    if (!(line.characterName == "Narrator" || IsBlank(line.characterName))) {
        std::string speakerName = line.characterName;
        if (auto* library = CharacterLibrary::instance.Get())
            if (std::string full = library->GetFullName(speakerName); !full.empty())
                speakerName = full;
        const CharacterData* voice = SpeakerCharacter(speakerName);
        highVoice_ = voice && voice->voiceHigh;
    }
    co_await WaitFrame();

    // 2. Pauses, shakes and the transparent text.
    std::vector<int> pauses, shakes;
    for (const auto& attribute : line.attributes) {
        if (attribute.name == "p")
            pauses.push_back(attribute.position);
        else if (attribute.name == "s")
            shakes.push_back(attribute.position);
    }
    std::string tagged = InsertMarkupTags(line.text, line.attributes);
    SetDialogueText(std::string(CLEAR_RICH) + tagged + COLOUR_CLOSE);
    co_await WaitFrame();

    // 3. Everything transparent, the first blip, the delays.
    if (dialogueText) {
        int count = int(CodePoints(dialogueText->GetText()).size());
        for (int i = 0; i < count; ++i)
            SetLetterVisibility(Colour::Clear(), i);
        PushColours();
    }
    PlayVoice(highVoice_);
    int letterCount = 0;
    float letterWait = slow_text ? slowTextWait : fast_text ? fastTextWait : textWait;
    float pauseWait = slow_text ? slowTextPause : fast_text ? fastTextPause : textPause;

    // 4. Letter by letter; the inserted tags count as steps.
    std::vector<std::string> units = CodePoints(tagged);
    for (int i = 0; i < int(units.size()); ++i) {
        if (std::find(shakes.begin(), shakes.end(), i) != shakes.end())
            ShakeScreen();
        if (units[size_t(i)] == " " || letterCount >= 8) {
            PlayVoice(highVoice_);
            letterCount = 1;
        } else {
            ++letterCount;
        }
        SetLetterVisibility(dialogueText ? dialogueText->GetColour() : normalColour, i);
        PushColours();
        if (AutomatedTester::FastModeOn()) {
            if (i % 4 == 0)
                co_await WaitFrame();
        } else if (std::find(pauses.begin(), pauses.end(), i + 1) != pauses.end()) {
            co_await WaitSeconds(pauseWait);
        } else {
            co_await WaitSeconds(letterWait);
        }
    }

    // 5. Complete.
    StopSpeakerTalking();
    typeRoutine = {};
    CompletionExtras();
    Show(nextDoggle ? nextDoggle->GetObject() : nullptr, !isAutoPlaying());

    // 6. Hand over to the wait for the player.
    if (auto_prog) {
        co_await WaitFrame();
        FinishLine();
    } else {
        progressWait = StartSequence(WaitForProgressInput());
        co_await progressWait;
    }
}

void DialogueGUI::FinishLine() {
    progressWait = {};
    if (auto action = std::move(nextAction)) {
        nextAction = nullptr;
        action();
    }
}

Sequence DialogueGUI::WaitForProgressInput() {
    co_await WaitFrame();
    if (AutomatedTester::FastModeOn()) {
        FinishLine();
        co_return;
    }
    if (skip_time > 0) {
        co_await WaitSeconds(skip_time);
        FinishLine();
        co_return;
    }
    if (isAutoPlaying()) {
        float timer = 0;
        for (;;) {
            if (timer >= autoPlayDelay || (ProgressPressed() && progressBlock == 0)) {
                FinishLine();
                co_return;
            }
            timer += GetScene()->DeltaTime();
            co_await WaitFrame();
        }
    }
    while (!(isAutoPlaying() || (ProgressPressed() && progressBlock == 0)))
        co_await WaitFrame();
    FinishLine();
}

void DialogueGUI::InterruptLine(const script::Line& line, std::function<void()> onDialogueLineFinished) {
    autoPlaying = false;
    StopTypingDialogue();
    Show(nextDoggle ? nextDoggle->GetObject() : nullptr, true);
    std::string tagged = InsertMarkupTags(line.text, line.attributes);
    SetDialogueText(tagged);
    CompletionExtras();
    if (dialogueText) {
        Colour colour = dialogueText->GetColour();
        int count = int(CodePoints(tagged).size());
        for (int i = 0; i < count; ++i)
            SetLetterVisibility(colour, i);
        PushColours();
    }
    nextAction = std::move(onDialogueLineFinished);
    progressWait = StartSequence(WaitForProgressInput());
}

void DialogueGUI::CompletionExtras() {
    GameEvents::Emit("line-completed");
    // The thought view and the emotion display come with their own GUI elements; until they are
    // in the scene the thought text and the emotions read are kept only for this line.
    visibleThought.clear();
}

void DialogueGUI::OnUpdate() {
    if (!noSkip && progressBlock == 0 && !interrupt_disabled && ProgressPressed() &&
        typeRoutine.IsRunning())
        if (auto* runner = DialogueRunner::instance.Get(); runner && runner->HasDialogue())
            runner->GetDialogue().RequestInterrupt();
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
            uiHidden = !uiHidden;
            if (cGroup)
                cGroup->SetAlpha(uiHidden ? 0 : 1);
        }
        if (input->GetKeyDown(AUTOPLAY))
            autoPlaying = !autoPlaying;
    }
    blocked = progressBlock;
}

CORVANE_COMPONENT(DialogueGUI);

void NextDoggle::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("moveSpeed", moveSpeed);
    f("moveDistance", moveDistance);
}

void NextDoggle::OnCreate() { GetObject()->SetActive(false); }

void NextDoggle::OnEnable() { x = 0; }

void NextDoggle::OnUpdate() {
    x += GetScene()->DeltaTime();
    if (auto* rect = GetObject()->GetComponent<RectTransform>()) {
        Vec2 position = rect->AnchoredPosition();
        rect->SetAnchoredPosition({moveDistance * (std::sin(x * moveSpeed) + 1), position.y});
    }
}

CORVANE_COMPONENT(NextDoggle);

} // namespace corvane::game
