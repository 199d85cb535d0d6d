/*
 * Fills a container with one button per listed episode and turns a confirmed click into a restored
 * game state. The select builds the buttons once, in OnStart, giving each its library index, lock
 * state and content. A click goes from the button to the shared confirmation dialog, whose answer
 * comes back as an option index. The closing of the select and the restore both run as sequences
 * on Axiom, because the select and its buttons are destroyed along the way.
 */
#include "game/frontend/EpisodeSelectGUI.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Object.h"
#include "engine/gui/Button.h"
#include "engine/gui/Image.h"
#include "engine/gui/Text.h"
#include "engine/runtime/Engine.h"
#include "engine/services/Platform.h"
#include "game/audio/SFXHandler.h"
#include "game/dialogue/Axiom.h"
#include "game/dialogue/DialogueGUI.h"
#include "game/gui/ConfirmationGUI.h"
#include "game/gui/GUIElementInstance.h"
#include "game/gui/GUILoader.h"
#include "game/stage/EpisodeLibrary.h"
#include "game/state/CorvaneException.h"
#include "game/state/GameStateHandler.h"
#include "game/state/SaveHandler.h"

namespace corvane::game {

CORVANE_COMPONENT(EpisodeSelectGUI);
CORVANE_COMPONENT(EpisodeButton);

void EpisodeSelectGUI::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("epButtonTemplate", epButtonTemplate);
    f("container", container);
    f("closeButton", closeButton);
}

void EpisodeSelectGUI::OnCreate() {
    if (Button* close = closeButton.Get())
        close->onClick.AddListener([this] { Close(); });
}

// The `||` binds tighter than `?:`, so either condition alone gives 0. Without a state handler the
// build type decides.
int EpisodeSelectGUI::FirstIndex() {
    const GameStateHandler* handler = GameStateHandler::instance.Get();
    return Platform::IsDebugBuild() || (handler && handler->forceDebug) ? 0 : 1;
}

void EpisodeSelectGUI::OnStart() {
    Engine* engine = Engine::Instance();
    const EpisodeLibrary* library = EpisodeLibrary::instance.Get();
    // When both are missing, the exception names the EpisodeLibrary.
    if (!engine || !library)
        throw DoesntExistException("Component", library ? "Engine" : "EpisodeLibrary");
    Object* parent = container.Get() ? container.Get() : GetObject();
    const int count = int(library->episodes.size());
    for (int p = FirstIndex(); p < count; ++p) {
        Object* made = engine->InstantiateTemplate(epButtonTemplate.path, parent);
        auto* button = made->GetComponentInChildren<EpisodeButton>(true);
        if (!button)
            throw DoesntExistException("EpisodeButton", epButtonTemplate.path);
        // The library index is the button's identity: the unlock check here and the later
        // GetEpisode lookup both use it, while the label shows the number from the episode's own
        // record.
        button->SetEpNum(p);
        button->SetLockState(!GameStateHandler::IsEpisodeUnlocked(engine->Prefs(), p));
        made->SetActive(true);
        button->SetContent(library->episodes[size_t(p)]);
    }
}

Sequence EpisodeSelectGUI::Show() {
    co_await WaitFrame();
}

Sequence EpisodeSelectGUI::Hide() {
    // Started on a longer-lived owner too, so this select is not touched after the wait.
    Ref<Object> element(GUIElementInstance::ElementOf(this));
    // The element's handle was taken before this wait and is looked up again after it, so an
    // element destroyed in the meantime is skipped.
    co_await WaitFrame();
    if (Object* live = element.Get())
        Object::Destroy(live);
}

void EpisodeSelectGUI::Close() {
    StartSequence(Hide());
}

void EpisodeButton::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("caseNumber", caseNumber);
    f("lockOverlay", lockOverlay);
    f("characterImage", characterImage);
    f("locationImage", locationImage);
    f("caseName", caseName);
    f("button", button);
}

void EpisodeButton::OnCreate() {
    if (Button* b = button.Get())
        b->onClick.AddListener([this] { NewGame(); });
}

void EpisodeButton::SetContent(const EpisodeData& data) {
    if (Text* text = caseNumber.Get())
        text->SetText("Case #" + std::to_string(data.initState.episodeNum));
    if (Image* image = characterImage.Get())
        image->SetSprite(AssetPath{data.characterThumbnail});
    if (Image* image = locationImage.Get())
        image->SetSprite(AssetPath{data.episodeBack});
    if (Text* text = caseName.Get())
        text->SetText(data.episodeName);
}

void EpisodeButton::SetLockState(bool lock_state) {
    locked = lock_state;
    if (Object* overlay = lockOverlay.Get())
        overlay->SetActive(locked);
}

// Both branches share one dialog and differ in message, options and callback. The callbacks hold a
// Ref instead of `this`, since the button may be gone by the time the player answers.
void EpisodeButton::NewGame() {
    GUILoader* loader = GUILoader::instance.Get();
    if (!loader)
        throw DoesntExistException("Component", "GUILoader");
    auto* dialog = loader->LoadGUIElement<ConfirmationGUI>(GUILoader::CONFIRMATION);
    if (!dialog)
        throw DoesntExistException("ConfirmationGUI", GUILoader::CONFIRMATION);
    Ref<EpisodeButton> self(this);
    if (locked) {
        dialog->ResolveOptions(LOCKED_MESSAGE,
                               [self](int choice) {
                                   if (EpisodeButton* live = self.Get())
                                       live->Okay(choice);
                               },
                               {"OK"});
        return;
    }
    // The callback receives the position in this list, so "Yes" must stay first: NewGameConfirm
    // treats 0 as consent and any other index as a refusal.
    dialog->ResolveOptions("Start the game from Episode " + std::to_string(epNum) + "?",
                           [self](int choice) {
                               if (EpisodeButton* live = self.Get())
                                   live->NewGameConfirm(choice);
                           },
                           {"Yes", "No"});
}

void EpisodeButton::NewGameConfirm(int choice) {
    if (choice != 0)
        return;
    const EpisodeLibrary* library = EpisodeLibrary::instance.Get();
    const EpisodeData* episode = library ? library->GetEpisode(epNum) : nullptr;
    Axiom* axiom = Axiom::instance.Get();
    // Everything the start depends on is checked before the sound, the block count or the select
    // is touched, so a throw here leaves the game as it was. A missing episode is reported ahead
    // of a missing Axiom.
    if (!episode || !axiom)
        throw DoesntExistException(episode ? "Component" : "Episode",
                                   episode ? "Axiom" : std::to_string(epNum));
    if (SFXHandler* sounds = SFXHandler::instance.Get())
        sounds->PlaySFX(std::string(NEW_GAME_SOUND), false);
    // This class does not lower the count again, so an early exit added after this line would
    // leave the dialogue held.
    DialogueGUI::progressBlock += 1;
    if (GUILoader* loader = GUILoader::instance.Get())
        if (auto* select = loader->GetGUIElement<EpisodeSelectGUI>(GUILoader::EPISODES))
            axiom->StartSequence(select->Hide());
    axiom->StartSequence(SaveHandler::LoadGameState(episode->initState));
}

} // namespace corvane::game
