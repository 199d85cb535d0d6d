/*
 * Walks a headline through three text objects: the current word, the whole sentence and the hover
 * copy. Typeout, HoverText and RemoveHover are sequences that follow one another: Typeout leaves
 * its text in fullSentence, HoverText reads it back from there, and RemoveHover fades what
 * HoverText showed before it destroys the element. LoadText and LoadHoverText jump straight to the
 * second and third state. Texts and images are reached through Ref handles tested on use, so an
 * unset one is skipped.
 */
#include "game/gui/TypewriterDisplay.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/gui/Image.h"
#include "engine/gui/Text.h"
#include "game/GameEvents.h"
#include "game/audio/SFXHandler.h"
#include "game/effects/ShakeModule.h"
#include "game/gui/GUIElementInstance.h"
#include "game/state/GameStateHandler.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace corvane::game {

CORVANE_COMPONENT(TypewriterDisplay);

namespace {

// Progress per second: at 10, a fade from 0 to 1 takes 0.1 seconds, or about six frames of 1/60
// second at 0.167 each.
constexpr float REMOVE_RATE = 10.0f;
// Rounding can leave the summed steps just under 1; a sum of 0.99995 then counts as done instead
// of costing another frame.
constexpr float STEP_SLACK = 1e-4f;

void ShowText(const Ref<Text>& text, bool shown) {
    if (Text* t = text.Get())
        t->GetObject()->SetActive(shown);
}

void SetText(const Ref<Text>& text, const std::string& value) {
    if (Text* t = text.Get())
        t->SetText(value);
}

// An empty string counts as blank. The lambda takes unsigned char because std::isspace is
// undefined for negative values, which non-ASCII bytes can be as plain char.
bool IsBlank(const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](unsigned char c) { return std::isspace(c) != 0; });
}

Colour Lerp(const Colour& from, const Colour& to, float p) {
    return {from.r + (to.r - from.r) * p, from.g + (to.g - from.g) * p,
            from.b + (to.b - from.b) * p, from.a + (to.a - from.a) * p};
}

// The search resumes behind the inserted text, so a replacement is not scanned again. `from` must
// not be empty, or the loop would match without end.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

} // namespace

void TypewriterDisplay::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("fullSentence", fullSentence);
    f("word", word);
    f("hoverText", hoverText);
    f("hoverPlate", hoverPlate);
    f("background", background);
    f("typeSFX", typeSFX);
    f("displaySFX", displaySFX);
    f("textShake", textShake);
}

std::string TypewriterDisplay::ItalicTags(std::string message) {
    ReplaceAll(message, "[i]", "<i>");
    ReplaceAll(message, "[/i]", "</i>");
    return message;
}

// The result has at least one entry, which lets Typeout call front(): an empty message gives one
// empty word, and "a " gives "a" and an empty word.
std::vector<std::string> TypewriterDisplay::SplitWords(const std::string& message) {
    std::vector<std::string> words;
    size_t start = 0;
    while (true) {
        size_t blank = message.find(' ', start);
        words.push_back(
            message.substr(start, blank == std::string::npos ? std::string::npos : blank - start));
        if (blank == std::string::npos)
            return words;
        start = blank + 1;
    }
}

void TypewriterDisplay::LoadText(const std::string& message) {
    ShowText(word, false);
    SetText(fullSentence, message);
    ShowText(fullSentence, true);
    ShowText(hoverText, false);
    ShowPlate(false);
}

void TypewriterDisplay::ShowPlate(bool shown) {
    if (Image* plate = hoverPlate.Get())
        plate->GetObject()->SetActive(shown);
}

void TypewriterDisplay::Hover(const std::string& text) {
    SetText(hoverText, text);
    ShowText(hoverText, true);
    ShowPlate(true);
    ShowText(fullSentence, false);
    if (Image* back = background.Get()) {
        back->SetColour(Colour::Clear());
        back->SetRaycastTarget(false);
    }
}

void TypewriterDisplay::LoadHoverText(const std::string& message) {
    Hover(message);
}

Sequence TypewriterDisplay::Typeout(std::string message) {
    Ref<TypewriterDisplay> self(this);
    message = ItalicTags(std::move(message));
    GameEvents::Emit("typewriter", {{"text", message}});
    SFXHandler* sounds = SFXHandler::instance.Get();
    std::optional<AudioClip> keyStrike;
    if (sounds && !typeSFX.empty())
        keyStrike = sounds->GetSFX(typeSFX);

    const std::vector<std::string> words = SplitWords(message);
    SetText(word, words.front());
    ShowText(word, true);
    // The last word keeps its full delay too, so three words take 0.48 seconds before the sentence
    // shows. The sound handler is fetched again for each word because it may go away during a
    // wait.
    for (const std::string& next : words) {
        if (SFXHandler* live = SFXHandler::instance.Get())
            live->PlaySFX(keyStrike, false);
        SetText(word, next);
        co_await WaitSeconds(TYPE_DELAY);
        // The element can be destroyed while the sequence waits; `words` and `message` live in the
        // sequence itself, but the members may be touched only after this check.
        if (!self)
            co_return;
    }

    if (SFXHandler* live = SFXHandler::instance.Get())
        for (const std::string& name : displaySFX)
            live->PlaySFX(name, false);
    ShowText(word, false);
    SetText(fullSentence, message);
    ShowText(fullSentence, true);
    // The component found here is kept in textShake, so a later Typeout skips the lookup.
    if (!textShake)
        if (Text* sentence = fullSentence.Get())
            textShake = sentence->GetObject()->GetComponent<ShakeModule>();
    if (ShakeModule* shaker = textShake.Get())
        shaker->ShakeOnce(0);
    co_await WaitFrame();
}

Sequence TypewriterDisplay::HoverText() {
    if (GameState* state = GameStateHandler::LiveOrNone())
        state->typewriterHovered = true;
    std::string text = fullSentence ? fullSentence->GetText() : std::string();
    if (IsBlank(text))
        if (const GameState* state = GameStateHandler::LiveOrNone())
            text = state->typewriter;
    Hover(text);
    co_await WaitFrame();
}

Sequence TypewriterDisplay::RemoveHover() {
    Ref<TypewriterDisplay> self(this);
    // Cleared before the first wait, so the record no longer holds the headline while the fade is
    // still running.
    if (GameState* state = GameStateHandler::LiveOrNone())
        state->typewriter = "";
    // The starting colours are taken once. Blending from the current colour each frame would
    // compound the fade and bend its straight course.
    const Colour origin = hoverText ? hoverText->GetColour() : Colour::Clear();
    const Colour target = origin.WithAlpha(0);
    const Colour plateOrigin = hoverPlate ? hoverPlate->GetColour() : Colour::Clear();
    float p = 0;
    while (true) {
        const Scene* scene = self ? self->GetScene() : nullptr;
        p += REMOVE_RATE * (scene ? static_cast<float>(scene->DeltaTime()) : 0.0f);
        if (p >= 1 - STEP_SLACK)
            p = 1;
        if (Text* text = hoverText.Get())
            text->SetColour(Lerp(origin, target, p));
        if (Image* plate = hoverPlate.Get())
            plate->SetColour(Lerp(plateOrigin, plateOrigin.WithAlpha(0), p));
        // Waiting after the colours are set gives the fully faded state a frame of its own before
        // the element is destroyed.
        co_await WaitFrame();
        if (!self)
            co_return;
        if (p >= 1) {
            GUIElementInstance::DestroyElement(this);
            co_return;
        }
    }
}

} // namespace corvane::game
