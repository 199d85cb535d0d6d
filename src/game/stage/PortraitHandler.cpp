/*
 * Loads, fades and changes the one current portrait for scripts and other callers. The static
 * script commands find the handler through `instance` and let the portrait in `currentChar` run
 * the effect; LoadCharacter sets `currentChar` and `currentCharName` together. OnCreate has to run
 * first, since it fills `instance` and the object references that loading and ReturnToParent use.
 * Loading, and each command that finds a portrait to act on, is announced as a game event.
 */
#include "game/stage/PortraitHandler.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Object.h"
#include "engine/services/Log.h"
#include "game/GameEvents.h"
#include "game/dialogue/Axiom.h"
#include "game/dialogue/ScriptBindings.h"
#include "game/stage/CharacterLibrary.h"
#include "game/stage/CharacterPortrait.h"
#include "game/trial/ThoughtTestimonyGUI.h"

namespace corvane::game {

void PortraitHandler::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("protagonist", protagonist);
    f("orderInLayer", orderInLayer);
}

void PortraitHandler::OnCreate() {
    instance = this;
    trans.Reset(GetObject());
    // The parent at creation is kept because a later move would hide it from ReturnToParent.
    originalParent.Reset(GetObject()->Parent());
}

void PortraitHandler::LoadCharacter(const std::string& char_name, const std::string& emotion) {
    CharacterLibrary* library = CharacterLibrary::instance.Get();
    if (!library) {
        Log::Once("portraits without a character library",
                  "no character library in the scene, so no character can be shown");
        return;
    }
    // The template is looked up before the stage is touched, so an unknown name returns with the
    // previous portrait and its name intact.
    std::shared_ptr<const PortraitTemplate> portraitTemplate = library->GetCharTemplate(char_name);
    if (!portraitTemplate)
        return;
    ThoughtTestimonyGUI::UnloadLoaded();
    // The old portrait runs its own unloading sequence, so it can go on fading after `currentChar`
    // points to the new one.
    if (CharacterPortrait* previous = currentChar.Get(); CharacterPortrait::OnStage(previous))
        previous->StartSequence(previous->UnloadCharacter());

    CharacterPortrait* portrait = portraitTemplate->Instantiate(trans.Get());
    if (!portrait)
        return;
    currentChar.Reset(portrait);
    currentCharName = char_name;
    // Both sequences are started, not awaited, so the emotion and the fade-in run side by side and
    // the call returns without waiting for either.
    StartSequence(portrait->SetEmotion(emotion));
    portrait->StartSequence(portrait->FadeCharacter(1, CharacterPortrait::UNLOAD_SPEED));
    GameEvents::Emit("character", {{"name", char_name}, {"emotion", emotion}});
}

void PortraitHandler::ReturnToParent() {
    Object* self = trans.Get();
    if (!self)
        return;
    // The parent is set first because the position and the sibling index (counted from 0) are
    // relative to it.
    self->SetParent(originalParent.Get());
    self->localPosition = {0, 0, 0};
    self->SetSiblingIndex(1);
}

void PortraitHandler::DestroyCurrentPortrait() {
    if (CharacterPortrait* portrait = currentChar.Get())
        Object::Destroy(portrait->GetObject());
}

std::optional<std::pair<std::string, std::string>> PortraitHandler::PortraitOnStage() const {
    const CharacterPortrait* portrait = currentChar.Get();
    if (!CharacterPortrait::OnStage(portrait))
        return std::nullopt;
    return std::make_pair(currentCharName, portrait->currentEmotion.emotion);
}

// --- script commands ----------------------------------------------------------------------------

void PortraitHandler::YarnLoadChar(std::string char_name, std::string emotion) {
    if (PortraitHandler* handler = instance.Get())
        handler->LoadCharacter(char_name, emotion);
}

Sequence PortraitHandler::YarnUnloadChar() {
    // The handler is looked up after this wait, so a portrait loaded in the meantime is the one
    // that gets unloaded.
    co_await WaitFrame();
    PortraitHandler* handler = instance.Get();
    if (!handler || !handler->currentChar)
        co_return;
    GameEvents::Emit("character-unloaded", {{"name", handler->currentCharName}});
    co_await handler->currentChar->UnloadCharacter();
}

Sequence PortraitHandler::YarnFadeChar(float fade_speed) {
    PortraitHandler* handler = instance.Get();
    // A copy of the reference names the portrait being faded: if another is loaded during the
    // fade, `currentChar` changes, but the faded one is still the one destroyed.
    Ref<CharacterPortrait> portrait = handler ? handler->currentChar : nullptr;
    if (portrait) {
        GameEvents::Emit("character-faded", {{"name", handler->currentCharName}});
        Axiom::SetDialogueActive(false, false);
        co_await portrait->FadeCharacter(0, fade_speed);
        // Tested again because the portrait may have been destroyed during the fade.
        if (portrait)
            Object::Destroy(portrait->GetObject());
    }
    co_await WaitFrame();
}

Sequence PortraitHandler::YarnCollapseChar(std::string sfx_name) {
    PortraitHandler* handler = instance.Get();
    Ref<CharacterPortrait> portrait = handler ? handler->currentChar : nullptr;
    if (portrait) {
        GameEvents::Emit("character-collapsed",
                         {{"name", handler->currentCharName}, {"sound", sfx_name}});
        Axiom::SetDialogueActive(false, false);
        co_await portrait->CollapseCharacter(sfx_name);
    }
    co_await WaitFrame();
}

// Unlike LoadCharacter, which only starts the change of emotion, this waits for it to finish.
Sequence PortraitHandler::YarnSetEmotion(std::string emotion) {
    PortraitHandler* handler = instance.Get();
    Ref<CharacterPortrait> portrait = handler ? handler->currentChar : nullptr;
    if (portrait) {
        GameEvents::Emit("character-emotion",
                         {{"name", handler->currentCharName}, {"emotion", emotion}});
        co_await portrait->SetEmotion(emotion);
    }
    co_await WaitFrame();
}

CORVANE_COMPONENT(PortraitHandler);

CORVANE_SCRIPT_COMMAND("LoadChar", PortraitHandler::YarnLoadChar, "Neutral");
CORVANE_SCRIPT_COMMAND("UnloadChar", PortraitHandler::YarnUnloadChar);
CORVANE_SCRIPT_COMMAND("FadeChar", PortraitHandler::YarnFadeChar);
CORVANE_SCRIPT_COMMAND("CollapseChar", PortraitHandler::YarnCollapseChar);
CORVANE_SCRIPT_COMMAND("SetEmotion", PortraitHandler::YarnSetEmotion);

} // namespace corvane::game
