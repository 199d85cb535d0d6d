/*
 * Runs the title menu and its two hover and sway ornaments. OnCreate binds the buttons, then
 * OnStart marks the title active and starts InitRoutine, which spreads the intro over many frames.
 * The static titleActive ties these together: a button's action runs only while it is true, and
 * the intro gives up if it finds it false after its early waits. The static logo outlives a single
 * title, so a later one goes to the menu without the clip. The button operations open their
 * screens through Loader, which throws when there is no GUILoader.
 */
#include "game/frontend/TitleScreen.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/gui/AlphaGroup.h"
#include "engine/gui/Button.h"
#include "engine/gui/LayoutGroup.h"
#include "engine/gui/RectTransform.h"
#include "engine/input/InputDevices.h"
#include "engine/services/Platform.h"
#include "engine/video/VideoPlayer.h"
#include "game/GameEvents.h"
#include "game/audio/MusicHandler.h"
#include "game/audio/VideoHandler.h"
#include "game/dialogue/Axiom.h"
#include "game/effects/FadeModule.h"
#include "game/effects/ScreenParticleLoader.h"
#include "game/frontend/SaveLoadGUI.h"
#include "game/frontend/SettingsLibrary.h"
#include "game/gui/ConfirmationGUI.h"
#include "game/gui/GUILoader.h"
#include "game/state/CorvaneException.h"

#include <algorithm>
#include <functional>

namespace corvane::game {

CORVANE_COMPONENT(TitleScreen);
CORVANE_COMPONENT(TitleScreenButton);
CORVANE_COMPONENT(TitleFeather);

namespace {

// An unset button is passed over, so a menu authored without one of them still works.
void Bind(const Ref<Button>& button, std::function<void()> action) {
    if (Button* b = button.Get())
        b->onClick.AddListener(std::move(action));
}

// Never returns null, so callers use the result unchecked.
GUILoader* Loader() {
    GUILoader* loader = GUILoader::instance.Get();
    if (!loader)
        throw DoesntExistException("Component", "GUILoader");
    return loader;
}

// Without input devices nothing counts as held, and the clip then plays to its end.
bool AnyKeyOrButtonHeld() {
    const InputDevices* devices = InputDevices::Current();
    return devices && devices->AnyKeyHeld();
}

constexpr const char* TITLE_MUSIC = "Title Screen";

} // namespace

void TitleScreen::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("contents", contents);
    f("newGameButton", newGameButton);
    f("loadButton", loadButton);
    f("settingsButton", settingsButton);
    f("creditsButton", creditsButton);
    f("followButton", followButton);
    f("quitButton", quitButton);
}

void TitleScreen::OnCreate() {
    instance = this;
    // Once a game is loading the title stays on screen under the fade a moment longer; its
    // buttons must not start anything then.
    auto whileActive = [](std::function<void()> action) {
        // The flag is read at each click, not when the button is bound, so one binding follows
        // every later change of titleActive.
        return [action = std::move(action)] {
            if (titleActive)
                action();
        };
    };
    Bind(newGameButton, whileActive([this] { EpisodeSelect(); }));
    Bind(loadButton, whileActive([this] { LoadGame(); }));
    Bind(settingsButton, whileActive([this] { Settings(); }));
    Bind(creditsButton, whileActive([this] { Credits(); }));
    Bind(followButton, whileActive([this] { Follow(); }));
    Bind(quitButton, whileActive([this] { QuitGame(); }));
}

void TitleScreen::OnStart() {
    titleActive = true;
    // A page cannot close its own browser tab: the web player has no "Quit".
    if (Platform::IsWebPlayer())
        if (Button* quit = quitButton.Get())
            quit->GetObject()->SetActive(false);
    // Preparing is optional here: a missing loader is passed over and only matters once a button
    // needs it.
    if (GUILoader* loader = GUILoader::instance.Get())
        loader->PrepareGUIElement(GUILoader::EPISODES);
    StartSequence(InitRoutine());
}

void TitleScreen::OnDestroy() {
    titleActive = false;
}

void TitleScreen::EpisodeSelect() {
    Loader()->LoadGUIElement(GUILoader::EPISODES);
}

void TitleScreen::LoadGame() {
    auto* screen = Loader()->LoadGUIElement<SaveLoadGUI>(GUILoader::SAVE_LOAD);
    if (!screen)
        throw DoesntExistException("SaveLoadGUI", GUILoader::SAVE_LOAD);
    // Set before ReloadGUI so that the flag is already in place when the reload runs.
    screen->saveDisabled = true;
    screen->ReloadGUI();
}

void TitleScreen::Settings() {
    Loader()->LoadGUIElement(GUILoader::SETTINGS);
}

void TitleScreen::Credits() {
    Loader()->LoadGUIElement(GUILoader::CREDITS);
}

void TitleScreen::Follow() {
    Loader()->LoadGUIElement(GUILoader::FOLLOW);
}

void TitleScreen::QuitGame() {
    auto* dialog = Loader()->LoadGUIElement<ConfirmationGUI>(GUILoader::CONFIRMATION);
    if (!dialog)
        throw DoesntExistException("ConfirmationGUI", GUILoader::CONFIRMATION);
    // The answers' order matters: "Yes" is index 0, the value QuitConfirm tests for.
    dialog->ResolveOptions(QUIT_QUESTION, QuitConfirm, {"Yes", "No"});
}

void TitleScreen::QuitConfirm(int choice) {
    if (choice == 0)
        Platform::RequestQuit();
}

Sequence TitleScreen::InitRoutine() {
    // The instance is looked up anew each frame, so the wait also ends if there is no settings
    // library or it goes away.
    while (SettingsLibrary* settings = SettingsLibrary::instance.Get()) {
        if (settings->volumeInit)
            break;
        co_await WaitFrame();
    }
    co_await WaitSeconds(0.25);
    // A game started before the intro got this far (the command line does) takes the screen.
    if (!titleActive)
        co_return;
    bool clipShown = false;
    // Without a VideoHandler the clip is passed over and logo stays false, so a later title tries
    // again.
    if (!Platform::IsMobilePlatform() && !Platform::IsWebPlayer() && !logo)
        if (VideoHandler* video = VideoHandler::instance.Get()) {
            SequenceHandle clip =
                video->StartSequence(video->PlayVideo(video->GetVideo(VideoHandler::LOGO)));
            // Set here because the loop below tests the flag before its first wait and would end
            // at once if the sequence had not yet raised it.
            video->playing = true;
            clipShown = true;
            // Held as a Ref because the handler may be destroyed between frames; the loop then
            // ends.
            Ref<VideoHandler> handler(video);
            while (handler && handler->playing) {
                // Skipping stops the sequence and the player, and clears playing by hand since the
                // stopped sequence can no longer do so.
                if (AnyKeyOrButtonHeld()) {
                    clip.Stop();
                    if (VideoPlayer* player = handler->videoPlayer.Get())
                        player->Stop();
                    handler->playing = false;
                    break;
                }
                co_await WaitFrame();
            }
            logo = true;
        }
    // A game started while the clip played (the command line does) takes the screen.
    if (!titleActive)
        co_return;

    // Full black goes up before the menu is activated, so the layout passes below are not seen.
    if (ScreenFader* fader = ScreenFader::instance.Get()) {
        fader->SetColour(Colour::Black());
        fader->SetAlpha(1);
    }
    if (Object* menu = contents.Get())
        menu->SetActive(true);
    if (ScreenParticleLoader* particles = ScreenParticleLoader::instance.Get())
        particles->Play(WISPS);

    // One frame of slightly different spacing per group makes every group lay itself out anew
    // now that the menu is active.
    std::vector<Ref<HorizontalOrVerticalLayoutGroup>> groups;
    for (auto* g : GetObject()->GetComponentsInChildren<VerticalLayoutGroup>())
        groups.emplace_back(g);
    for (auto* g : GetObject()->GetComponentsInChildren<HorizontalLayoutGroup>())
        groups.emplace_back(g);
    // A spacing of 10 becomes 10.1 for one frame and then 10 again, so five groups take five
    // frames. Each Ref is tested again after the wait, as its group may be gone by then.
    for (const Ref<HorizontalOrVerticalLayoutGroup>& group : groups) {
        if (group)
            group->SetSpacing(group->Spacing() + 0.1f);
        co_await WaitFrame();
        if (group)
            group->SetSpacing(group->Spacing() - 0.1f);
    }

    co_await MusicHandler::WaitForBus();
    // If the bus has not loaded after the wait, the title goes on without music.
    if (MusicHandler* music = MusicHandler::instance.Get(); music && music->busLoaded)
        music->PlayMusic(TITLE_MUSIC, false);

    if (ScreenFader::instance) {
        // The fade is started and not awaited, so menuShown_ and the event come while the screen
        // is still fading in.
        Component* owner = Axiom::instance.Get();
        (owner ? owner : this)
            ->StartSequence(FadeModule::YarnFadeIn(FadeModule::DEFAULT_FADE_SPEED));
    }
    menuShown_ = true;
    // clipShown tells of this intro alone: true even if the clip was skipped, false when an
    // earlier title had already shown it.
    GameEvents::Emit("title", {{"logo", clipShown}});
}

void TitleScreenButton::OnCreate() {
    cGroup.Reset(GetObject()->GetComponentInChildren<AlphaGroup>(true));
}

void TitleScreenButton::OnPointerEnter(const PointerEvent&) {
    // Until the pointer first enters, the group keeps its authored alpha.
    if (AlphaGroup* group = cGroup.Get())
        group->SetAlpha(1);
}

void TitleScreenButton::OnPointerExit(const PointerEvent&) {
    if (AlphaGroup* group = cGroup.Get())
        group->SetAlpha(0);
}

void TitleFeather::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("min", min);
    f("max", max);
}

void TitleFeather::OnStart() {
    if (auto* rect = GetObject()->GetComponent<RectTransform>())
        pivot = rect->Pivot().x;
    StartSequence(Sway());
}

// Moves the pivot one way and ends at the target. From 0.45 to 0.55, an eased value of 0.5 gives
// 0.5.
Sequence TitleFeather::SwayHalf(float from, float to) {
    auto* rect = GetObject()->GetComponent<RectTransform>();
    float lerp = 0;
    while (rect && lerp < 1) {
        const Scene* scene = GetScene();
        // Capped at 1 so that the last step lands on the end however long the frame was. At 60
        // frames a second and speed 1, a half takes about 60 steps; without a scene it stands
        // still.
        lerp = std::min(1.0f, lerp + MOVE_SPEED * (scene ? scene->DeltaTime() : 0.0f));
        const float s = std::clamp(Axiom::SineLerp(lerp), 0.0f, 1.0f);
        pivot = from + (to - from) * s;
        rect->SetPivot({pivot, rect->Pivot().y});
        co_await WaitFrame();
    }
}

Sequence TitleFeather::Sway() {
    if (!GetObject()->GetComponent<RectTransform>())
        co_return;
    while (true) {
        co_await SwayHalf(min, max);
        co_await SwayHalf(max, min);
        // Guarantees a wait in every round: if SwayHalf finds no rect it returns at once, and the
        // loop would otherwise spin without giving up the frame.
        co_await WaitFrame();
    }
}

} // namespace corvane::game
