#pragma once
// The player's settings: text speed, text size, screen mode, resolution, three volumes and the
// graphics quality. The settings library is their one holder: each change is stored in the
// preference store at once, the stored values are restored when the program starts (values out
// of range are brought to the nearest valid one, stored so, and reported once), and they are
// applied to the dialogue view, the screen and the sound. The resolution handler applies a
// resolution through the backend's display modes and keeps the GUI's aspect-ratio frames in
// step. One of each lives in the scene, as long as the scene.

#include "engine/backend/Backend.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"

#include <string>
#include <vector>

namespace corvane {
class AspectRatioFitter;
}

namespace corvane::game {

class SettingsLibrary : public Component {
public:
    static inline Ref<SettingsLibrary> instance;

    static constexpr const char* TEXT_SPEED = "Text Speed";
    static constexpr const char* TEXT_SIZE = "Text Size";
    static constexpr const char* SCREEN_MODE = "Screen Mode";
    static constexpr const char* RESOLUTION = "Resolution";
    static constexpr const char* MASTER_VOLUME = "Master Vol";
    static constexpr const char* MUSIC_VOLUME = "Music Vol";
    static constexpr const char* SFX_VOLUME = "SFX Vol";
    static constexpr const char* QUALITY = "Quality";

    int textSpeed = 0;  ///< 0 Normal, 1 Fast
    int textSize = 0;   ///< 0 Normal, 1 Large
    int screenMode = 0; ///< 0 Fullscreen, 1 Windowed
    int resolution = 0; ///< index into acceptedResolutions
    int quality = 0;
    float masterVolume = 1, musicVolume = 1, sfxVolume = 1;
    /// The platform's resolutions of shape 4:3, 16:9 or 16:10, in the platform's order.
    std::vector<Resolution> acceptedResolutions;
    /// True once the volumes have first reached the sound.
    bool volumeInit = false;

    void SetTextSpeed(int index);
    void SetTextSize(int index);
    void SetScreenMode(int index);
    void SetResolution(int index);
    void SetQuality(int index);
    void SetMasterVolume(float value);
    void SetMusicVolume(float value);
    void SetSFXVolume(float value);
    void UpdateVolumes();

    void InitRes();
    void UpdateResolutions();
    void InitializeResolutions();
    Sequence DelayVolumeUpdate();

    /// Whether a resolution has the shape 16:9, 16:10 or 4:3 (width / height × 100, rounded half
    /// to even, then / 100, equal to one of the three shapes rounded the same way).
    static bool IsAccepted(const Resolution& r);

    /// Brings every stored setting that is out of range or of the wrong kind to the nearest
    /// valid value and stores it; \returns one text naming each change ("" when none).
    std::string CorrectStoredSettings();

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;

private:
    bool fullscreenShown_ = false; ///< the screen was full (or asked to be) last frame
};

class ResolutionHandler : public Component {
public:
    static inline Ref<ResolutionHandler> instance;

    /// Authored: the GUI's aspect-ratio frames.
    std::vector<Ref<AspectRatioFitter>> ratios;
    Resolution currentResolution;
    float currentAspect = 1;

    void Fields(FieldVisitor& f) override;

    /// Applies `width` x `height`, full screen when `screen_mode` is 0 (not on mobile
    /// platforms), and sets every frame to its ratio.
    void SetResolution(int width, int height, int screen_mode);
    Resolution GetCurrentResolution() const { return currentResolution; }
    static float GetAspectRatio(int width, int height) { return float(width) / float(height); }

protected:
    void OnCreate() override;

private:
    void SetFrames(float aspect);
    Sequence ResetFrameOffsets();
};

} // namespace corvane::game
