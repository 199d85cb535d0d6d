#pragma once
// The settings screen ("Settings"): drop-down lists for text speed, text size, screen mode and
// resolution, sliders for the three volumes, each showing the stored value and storing a change
// at once through the settings library; there is no confirm or cancel. The quality list is
// authored but left unfilled and unconnected. The dialogue is held while the screen is open.
// A slider's label shows its value as a whole number.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

#include <vector>

namespace corvane {
class Button;
class Dropdown;
class Object;
class Slider;
class Text;
} // namespace corvane

namespace corvane::game {

class SettingsGUI : public Component {
public:
    // Authored.
    Ref<Dropdown> textSpeed;
    Ref<Dropdown> textSize;
    Ref<Dropdown> screenMode;
    Ref<Dropdown> resolution;
    Ref<Dropdown> quality;
    Ref<Slider> masterVolume;
    Ref<Slider> musicVolume;
    Ref<Slider> sfxVolume;
    std::vector<Ref<Object>> disableOnMobile;
    Ref<Button> closeButton;

    void Fields(FieldVisitor& f) override;

    /// Destroys the screen.
    void Close();

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnDestroy() override;

private:
    bool blockHeld_ = false;
};

class SliderText : public Component {
public:
    Ref<Slider> slider;
    float multiplier = 100;
    Ref<Text> textModule;

    void Fields(FieldVisitor& f) override;

    /// Shows multiplier × val rounded half to even.
    void UpdateValue(float val);

protected:
    void OnCreate() override;
};

} // namespace corvane::game
