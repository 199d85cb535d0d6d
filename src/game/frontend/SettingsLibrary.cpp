/*
 * Holds the player's settings, keeps them in the preference store and applies them to the display,
 * the text box and the sound. At start-up the accepted resolutions are collected first, then
 * stored values are corrected, and then each is passed through its ordinary setter. A setter
 * updates the member, stores it and triggers the effect, so loading and changing a setting share
 * one path. Display changes meet in UpdateResolutions, which hands the size to ResolutionHandler;
 * volume changes meet in the delayed DelayVolumeUpdate.
 */
#include "game/frontend/SettingsLibrary.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Object.h"
#include "engine/gui/LayoutGroup.h"
#include "engine/gui/RectTransform.h"
#include "engine/runtime/Engine.h"
#include "engine/services/Log.h"
#include "engine/services/Platform.h"
#include "engine/services/PreferenceStore.h"
#include "game/GameEvents.h"
#include "game/audio/MusicHandler.h"
#include "game/audio/SFXInstance.h"
#include "game/dialogue/DialogueGUI.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace corvane::game {

CORVANE_COMPONENT(SettingsLibrary);
CORVANE_COMPONENT(ResolutionHandler);

namespace {

// Null while there is no engine; the two Store helpers then drop the write and the setting lives
// only in its member.
PreferenceStore* Prefs() {
    Engine* engine = Engine::Instance();
    return engine ? &engine->Prefs() : nullptr;
}

Backend* Screen() {
    Engine* engine = Engine::Instance();
    return engine ? engine->GetBackend() : nullptr;
}

void StoreInt(const char* key, int value) {
    if (PreferenceStore* prefs = Prefs())
        prefs->SetInt(key, value);
}

void StoreFloat(const char* key, float value) {
    if (PreferenceStore* prefs = Prefs())
        prefs->SetFloat(key, value);
}

// Rounds half to even, as the default rounding mode does.
long Round(double value) {
    return std::lrint(value);
}

// Formats a stored value for the correction message. The key must exist, because the optional type
// is dereferenced without a check.
std::string Shown(const PreferenceStore& prefs, const char* key) {
    switch (*prefs.TypeOf(key)) {
    case PreferenceType::Int:
        return std::to_string(prefs.GetInt(key));
    case PreferenceType::Float: {
        std::string text = std::to_string(prefs.GetFloat(key));
        // Trailing zeros go first, then a bare point: "0.500000" becomes "0.5", and "2.000000"
        // becomes "2." and then "2".
        text.erase(text.find_last_not_of('0') + 1);
        if (!text.empty() && text.back() == '.')
            text.pop_back();
        return text;
    }
    case PreferenceType::Text:
        return "\"" + prefs.GetText(key) + "\"";
    }
    return "?";
}

} // namespace

// --- settings -----------------------------------------------------------------------------------

void SettingsLibrary::OnCreate() {
    // The list is built here so that it is ready when OnStart clamps and applies the stored index.
    instance = this;
    InitializeResolutions();
}

// Compares the shapes as whole hundredths, which lets near misses through: 1366x768 gives 177.86,
// rounded to 178, the same as 16:9. 1280x1024 gives 125 and matches neither 178, 160 nor 133, so
// it is refused.
bool SettingsLibrary::IsAccepted(const Resolution& r) {
    if (r.width <= 0 || r.height <= 0)
        return false;
    const long shape = Round(double(r.width) / r.height * 100);
    for (double target : {16.0 / 9.0, 16.0 / 10.0, 4.0 / 3.0})
        if (shape == Round(target * 100))
            return true;
    return false;
}

void SettingsLibrary::InitializeResolutions() {
    acceptedResolutions.clear();
    const Backend* screen = Screen();
    if (!screen)
        return;
    for (const Resolution& r : screen->SupportedResolutions())
        if (IsAccepted(r))
            acceptedResolutions.push_back(r);
}

// Brings each stored setting to its expected type and range, and returns a list of the changes,
// empty when there were none. Keys that are absent stay absent.
std::string SettingsLibrary::CorrectStoredSettings() {
    PreferenceStore* prefs = Prefs();
    if (!prefs)
        return "";
    std::string changes;
    auto note = [&](const char* key, const std::string& was, const std::string& now) {
        changes +=
            std::string(changes.empty() ? "" : ", ") + "\"" + key + "\" " + was + " -> " + now;
    };
    struct IntSetting {
        const char* key;
        int min, max;
    };
    // Kept at 0 or above because std::clamp requires that the upper bound is not below the lower
    // one, which an empty list would otherwise cause.
    const int lastResolution = std::max(0, int(acceptedResolutions.size()) - 1);
    for (IntSetting s :
         {IntSetting{TEXT_SPEED, 0, 1}, IntSetting{TEXT_SIZE, 0, 1}, IntSetting{SCREEN_MODE, 0, 1},
          IntSetting{QUALITY, 0, 2}, IntSetting{RESOLUTION, 0, lastResolution}}) {
        std::optional<PreferenceType> type = prefs->TypeOf(s.key);
        if (!type)
            continue;
        // A resolution beyond the list is the display's business at start-up: the last
        // accepted one is taken then (and stored), which is the nearest there is.
        int value = s.min;
        if (*type == PreferenceType::Int)
            value = prefs->GetInt(s.key);
        else if (*type == PreferenceType::Float)
            value = int(Round(prefs->GetFloat(s.key)));
        const int clamped = std::clamp(value, s.min, s.max);
        // An integer within range is left alone. A float is rewritten even when its value fits, so
        // that later GetInt calls find an integer: a stored 1.0 becomes 1.
        if (*type == PreferenceType::Int && clamped == value)
            continue;
        // The note is made before the write, since Shown reads the old value from the store.
        note(s.key, Shown(*prefs, s.key), std::to_string(clamped));
        prefs->SetInt(s.key, clamped);
    }
    for (const char* key : {MASTER_VOLUME, MUSIC_VOLUME, SFX_VOLUME}) {
        std::optional<PreferenceType> type = prefs->TypeOf(key);
        if (!type)
            continue;
        float value = 1;
        if (*type == PreferenceType::Float)
            value = prefs->GetFloat(key);
        else if (*type == PreferenceType::Int)
            value = float(prefs->GetInt(key));
        // NaN would pass through std::clamp unchanged, so anything not finite becomes full volume.
        // Otherwise 1.5 becomes 1 and -0.2 becomes 0.
        const float clamped = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 1.0f;
        if (*type == PreferenceType::Float && clamped == value)
            continue;
        note(key, Shown(*prefs, key),
             clamped == 1   ? "1"
             : clamped == 0 ? "0"
                            : std::to_string(clamped));
        prefs->SetFloat(key, clamped);
    }
    return changes;
}

void SettingsLibrary::OnStart() {
    PreferenceStore* prefs = Prefs();
    if (!prefs)
        return;
    // Correction comes before any value is applied, so the setters below receive values of the
    // right type.
    if (std::string changes = CorrectStoredSettings(); !changes.empty()) {
        const std::string message = "settings out of range were corrected: " + changes;
        Log::Warn(message);
        GameEvents::Emit("settings-corrected", {{"message", message}});
    }
    if (prefs->HasKey(TEXT_SPEED))
        SetTextSpeed(prefs->GetInt(TEXT_SPEED));
    if (!Platform::IsMobilePlatform()) {
        // A page always opens in the browser's window: full screen is granted only on the
        // player's own click or key press, never as the game starts. The setting says so
        // rather than showing a full screen that is not there.
        if (Platform::IsWebPlayer()) {
            // Both the member and the store are set before the resolution is applied.
            // SetResolution passes the current screenMode on, and the stored mode is read again
            // further down.
            screenMode = 1;
            StoreInt(SCREEN_MODE, 1);
        }
        if (prefs->HasKey(RESOLUTION))
            SetResolution(prefs->GetInt(RESOLUTION));
        else
            InitRes();
        // Applied after the resolution, so UpdateResolutions runs once more with the stored mode
        // and the size chosen above.
        if (prefs->HasKey(SCREEN_MODE))
            SetScreenMode(prefs->GetInt(SCREEN_MODE));
    }
    if (prefs->HasKey(MASTER_VOLUME))
        SetMasterVolume(prefs->GetFloat(MASTER_VOLUME));
    if (prefs->HasKey(MUSIC_VOLUME))
        SetMusicVolume(prefs->GetFloat(MUSIC_VOLUME));
    if (prefs->HasKey(SFX_VOLUME))
        SetSFXVolume(prefs->GetFloat(SFX_VOLUME));
    // Started even when no volume is stored, so the default volumes are applied and volumeInit
    // gets set.
    StartSequence(DelayVolumeUpdate());
}

void SettingsLibrary::OnUpdate() {
    // A browser leaves full screen by itself (Escape, its own controls): in a page the setting
    // follows, so that the settings show what is on the screen and "Fullscreen" asks again.
    const Backend* screen = Screen();
    if (!Platform::IsWebPlayer() || screenMode != 0 || !screen) {
        fullscreenShown_ = false;
        return;
    }
    const bool full = screen->Fullscreen();
    // Leaving counts only after full screen has been seen once. A request may take some frames to
    // be granted, and without this check the setting would drop back to windowed while still
    // waiting.
    if (fullscreenShown_ && !full)
        SetScreenMode(1);
    fullscreenShown_ = full;
}

void SettingsLibrary::SetTextSpeed(int index) {
    textSpeed = index;
    StoreInt(TEXT_SPEED, index);
    if (DialogueGUI* box = DialogueGUI::instance.Get())
        box->UpdateTextSpeed();
}

void SettingsLibrary::SetTextSize(int index) {
    textSize = index;
    StoreInt(TEXT_SIZE, index);
}

// The member must change before UpdateResolutions, which reads it to decide between full screen
// and a window. SetResolution depends on the same order.
void SettingsLibrary::SetScreenMode(int index) {
    screenMode = index;
    StoreInt(SCREEN_MODE, index);
    UpdateResolutions();
}

void SettingsLibrary::SetResolution(int index) {
    resolution = index;
    StoreInt(RESOLUTION, index);
    UpdateResolutions();
}

void SettingsLibrary::SetQuality(int index) {
    quality = index;
    StoreInt(QUALITY, index);
    if (Backend* screen = Screen())
        screen->SetQualityLevel(index);
}

// The value is stored at once, but the sound follows at least a frame later through the sequence.
// The other two volume setters work the same way.
void SettingsLibrary::SetMasterVolume(float value) {
    masterVolume = value;
    StoreFloat(MASTER_VOLUME, value);
    StartSequence(DelayVolumeUpdate());
}

void SettingsLibrary::SetMusicVolume(float value) {
    musicVolume = value;
    StoreFloat(MUSIC_VOLUME, value);
    StartSequence(DelayVolumeUpdate());
}

void SettingsLibrary::SetSFXVolume(float value) {
    sfxVolume = value;
    StoreFloat(SFX_VOLUME, value);
    StartSequence(DelayVolumeUpdate());
}

void SettingsLibrary::UpdateVolumes() {
    StartSequence(DelayVolumeUpdate());
}

// Picks the first accepted entry with the screen's present width and height, whatever its refresh
// rate. Without a match `resolution` is left as it is.
void SettingsLibrary::InitRes() {
    const Backend* screen = Screen();
    if (!screen)
        return;
    const Resolution now = screen->ScreenSize();
    for (size_t i = 0; i < acceptedResolutions.size(); ++i)
        if (acceptedResolutions[i].width == now.width &&
            acceptedResolutions[i].height == now.height) {
            SetResolution(int(i));
            return;
        }
}

void SettingsLibrary::UpdateResolutions() {
    // A negative index means that nothing is chosen yet. If InitRes finds a match, it calls
    // SetResolution, which comes back here with a valid index and reaches the code below.
    if (resolution < 0) {
        InitRes();
        return;
    }
    // An index past the end is replaced and stored through SetResolution, which calls this method
    // again: with five entries, 7 becomes 4.
    if (resolution >= int(acceptedResolutions.size())) {
        SetResolution(int(acceptedResolutions.size()) - 1);
        return;
    }
    const Resolution& r = acceptedResolutions[size_t(resolution)];
    if (ResolutionHandler* handler = ResolutionHandler::instance.Get())
        handler->SetResolution(r.width, r.height, screenMode);
    if (Backend* screen = Screen())
        screen->SetTargetFrameRate(r.refreshRate);
}

// The members are read after the waits, so several changes in a row all end with the latest
// values. Master and music volume multiply: 0.5 and 0.8 give 0.4.
Sequence SettingsLibrary::DelayVolumeUpdate() {
    co_await WaitFrame();
    co_await MusicHandler::WaitForBus();
    if (MusicHandler* music = MusicHandler::instance.Get(); music && music->busLoaded)
        music->SetMusicVolume(masterVolume * musicVolume);
    SFXInstance::UpdateVolumes();
    volumeInit = true;
}

// --- resolution ---------------------------------------------------------------------------------

void ResolutionHandler::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("ratios", ratios);
}

// Picks the closest of three shapes for the screen as it is, without asking the backend to change
// the size. 4:3 is the starting choice and gives way only to a strictly closer ratio.
void ResolutionHandler::OnCreate() {
    instance = this;
    const Backend* screen = Screen();
    if (!screen)
        return;
    const Resolution size = screen->ScreenSize();
    if (size.width <= 0 || size.height <= 0)
        return;
    const float a = float(size.width) / float(size.height);
    float chosen = 4.0f / 3.0f;
    for (float ratio : {16.0f / 9.0f, 16.0f / 10.0f})
        if (std::abs(ratio - a) < std::abs(chosen - a))
            chosen = ratio;
    SetFrames(chosen);
    currentAspect = chosen;
    // The wide shapes keep the height and 4:3 keeps the width. A 2560x1080 screen becomes
    // 1920x1080 at 16:9, and 1280x1024 becomes 1280x960.
    if (chosen >= 1.6f)
        currentResolution = {int(Round(chosen * static_cast<float>(size.height))), size.height, 0};
    else
        currentResolution = {size.width, int(Round(static_cast<float>(size.width) / chosen)), 0};
}

void ResolutionHandler::SetResolution(int width, int height, int screen_mode) {
    if (width <= 0 || height <= 0)
        return;
    // On mobile the backend is not asked for a new size, but the frames and the recorded size
    // still follow.
    currentAspect = GetAspectRatio(width, height);
    if (!Platform::IsMobilePlatform())
        if (Backend* screen = Screen())
            screen->SetResolution(width, height, screen_mode == 0);
    SetFrames(currentAspect);
    currentResolution = {width, height, 0};
}

void ResolutionHandler::SetFrames(float aspect) {
    for (const Ref<AspectRatioFitter>& r : ratios)
        if (AspectRatioFitter* frame = r.Get())
            frame->SetAspectRatio(aspect);
    if (!ratios.empty())
        StartSequence(ResetFrameOffsets());
}

// Runs a frame after the ratio was set and overwrites whatever offsets and position the frames
// have by then, so they sit flush with their anchors.
Sequence ResolutionHandler::ResetFrameOffsets() {
    co_await WaitFrame();
    for (const Ref<AspectRatioFitter>& r : ratios)
        if (AspectRatioFitter* frame = r.Get())
            if (auto* rect = frame->GetObject()->GetComponent<RectTransform>()) {
                rect->SetOffsetMin({0, 0});
                rect->SetOffsetMax({0, 0});
                frame->GetObject()->localPosition = {};
            }
}

} // namespace corvane::game
