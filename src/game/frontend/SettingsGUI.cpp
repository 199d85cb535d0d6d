/*
 * Connects the settings controls to SettingsLibrary, which holds and stores the values. OnStart
 * works in a fixed order: fill the lists, show the stored values, then attach the listeners that
 * pass a change to the library's setters. From then on the path runs from control to library,
 * except for the screen mode, which OnUpdate copies back into its list. SliderText is independent
 * of this and turns one slider's value into a label.
 */
#include "game/frontend/SettingsGUI.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Object.h"
#include "engine/gui/Button.h"
#include "engine/gui/Dropdown.h"
#include "engine/gui/Slider.h"
#include "engine/gui/Text.h"
#include "engine/runtime/Engine.h"
#include "engine/services/Platform.h"
#include "engine/services/PreferenceStore.h"
#include "game/dialogue/DialogueGUI.h"
#include "game/frontend/SettingsLibrary.h"
#include "game/gui/GUIElementInstance.h"
#include "game/state/CorvaneException.h"

#include <cmath>

namespace corvane::game {

CORVANE_COMPONENT(SettingsGUI);
CORVANE_COMPONENT(SliderText);

void SettingsGUI::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("textSpeed", textSpeed);
    f("textSize", textSize);
    f("screenMode", screenMode);
    f("resolution", resolution);
    f("quality", quality);
    f("masterVolume", masterVolume);
    f("musicVolume", musicVolume);
    f("sfxVolume", sfxVolume);
    f("disableOnMobile", disableOnMobile);
    f("closeButton", closeButton);
}

void SettingsGUI::OnCreate() {
    // The flag records that this screen raised the shared count, so OnDestroy lowers it once, and
    // not at all if OnCreate never ran.
    DialogueGUI::progressBlock += 1;
    blockHeld_ = true;
    if (Platform::IsMobilePlatform())
        for (const Ref<Object>& o : disableOnMobile)
            if (Object* object = o.Get())
                object->SetActive(false);
    if (Button* close = closeButton.Get())
        close->onClick.AddListener([this] { Close(); });
}

void SettingsGUI::OnDestroy() {
    if (blockHeld_)
        DialogueGUI::progressBlock -= 1;
    blockHeld_ = false;
}

void SettingsGUI::OnStart() {
    SettingsLibrary* library = SettingsLibrary::instance.Get();
    if (!library)
        throw DoesntExistException("Component", "SettingsLibrary");
    // Old options are cleared first, so entries already in a list do not shift the indices. The
    // position of a text is the value that gets stored: "Normal" is 0 and "Fast" is 1, and
    // reordering the texts would change the meaning of stored preferences.
    auto fill = [](const Ref<Dropdown>& list, const std::vector<std::string>& texts) {
        if (Dropdown* d = list.Get()) {
            d->ClearOptions();
            d->AddOptions(texts);
        }
    };
    fill(textSpeed, {"Normal", "Fast"});
    fill(textSize, {"Normal", "Large"});
    fill(screenMode, {"Fullscreen", "Windowed"});
    std::vector<std::string> sizes;
    // One text per accepted resolution, in the same order and with none skipped, because the
    // chosen index goes straight back into acceptedResolutions. An entry reads like "1920x1080
    // 60Hz".
    for (const Resolution& r : library->acceptedResolutions)
        sizes.push_back(std::to_string(r.width) + "x" + std::to_string(r.height) + " " +
                        std::to_string(r.refreshRate) + "Hz");
    fill(resolution, sizes);
    // The range is set before the stored volumes are put in, so that they are placed on the 0 to 1
    // scale.
    for (const Ref<Slider>& s : {masterVolume, musicVolume, sfxVolume})
        if (Slider* slider = s.Get())
            slider->SetRange(0, 1);

    // The stored values are shown before the controls are connected, so showing them stores
    // nothing.
    const PreferenceStore* prefs = Engine::Instance() ? &Engine::Instance()->Prefs() : nullptr;
    if (prefs) {
        const std::pair<const Ref<Dropdown>*, const char*> lists[] = {
            {&textSpeed, SettingsLibrary::TEXT_SPEED},
            {&textSize, SettingsLibrary::TEXT_SIZE},
            {&screenMode, SettingsLibrary::SCREEN_MODE},
            {&resolution, SettingsLibrary::RESOLUTION}};
        // A key that was never stored leaves its control at the value it already had.
        for (auto [list, key] : lists)
            if (Dropdown* d = list->Get(); d && prefs->HasKey(key))
                d->SetValueWithoutNotify(prefs->GetInt(key));
        const std::pair<const Ref<Slider>*, const char*> sliders[] = {
            {&masterVolume, SettingsLibrary::MASTER_VOLUME},
            {&musicVolume, SettingsLibrary::MUSIC_VOLUME},
            {&sfxVolume, SettingsLibrary::SFX_VOLUME}};
        // The sliders use plain SetValue, unlike the lists above, so this loop has to stay ahead
        // of connectSlider.
        for (auto [slider, key] : sliders)
            if (Slider* s = slider->Get(); s && prefs->HasKey(key))
                s->SetValue(prefs->GetFloat(key));
    }

    // The listeners keep a Ref and look the library up at each change, so a change made after the
    // library is gone is ignored. They copy `settings` and `setter`, since the locals of OnStart
    // end before any of them runs.
    Ref<SettingsLibrary> settings(library);
    auto connect = [&](const Ref<Dropdown>& list, void (SettingsLibrary::*setter)(int)) {
        if (Dropdown* d = list.Get())
            d->onValueChanged.AddListener([settings, setter](int index) {
                if (SettingsLibrary* live = settings.Get())
                    (live->*setter)(index);
            });
    };
    connect(textSpeed, &SettingsLibrary::SetTextSpeed);
    connect(textSize, &SettingsLibrary::SetTextSize);
    connect(screenMode, &SettingsLibrary::SetScreenMode);
    connect(resolution, &SettingsLibrary::SetResolution);
    auto connectSlider = [&](const Ref<Slider>& slider, void (SettingsLibrary::*setter)(float)) {
        if (Slider* s = slider.Get())
            s->onValueChanged.AddListener([settings, setter](float value) {
                if (SettingsLibrary* live = settings.Get())
                    (live->*setter)(value);
            });
    };
    connectSlider(masterVolume, &SettingsLibrary::SetMasterVolume);
    connectSlider(musicVolume, &SettingsLibrary::SetMusicVolume);
    connectSlider(sfxVolume, &SettingsLibrary::SetSFXVolume);
}

void SettingsGUI::OnUpdate() {
    // The screen mode can change under an open settings screen (a browser leaves full screen by
    // itself): the list shows it, without storing anything.
    const SettingsLibrary* library = SettingsLibrary::instance.Get();
    // Comparing first means that the list is touched only when it differs from the library, not on
    // each frame.
    if (Dropdown* list = screenMode.Get(); list && library && list->Value() != library->screenMode)
        list->SetValueWithoutNotify(library->screenMode);
}

void SettingsGUI::Close() {
    GUIElementInstance::DestroyElement(this);
}

void SliderText::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("slider", slider);
    f("multiplier", multiplier);
}

void SliderText::OnCreate() {
    // The label is found before the first UpdateValue below, which would otherwise have no text to
    // write to. That call shows the current value without waiting for the slider to move.
    textModule.Reset(GetObject()->GetComponent<Text>());
    if (Slider* s = slider.Get()) {
        Ref<SliderText> self(this);
        s->onValueChanged.AddListener([self](float value) {
            if (SliderText* live = self.Get())
                live->UpdateValue(value);
        });
        UpdateValue(s->Value());
    }
}

// With the multiplier 100, a value of 0.5 shows as "50", 0.125 gives 12.5 and shows as "12", and
// 0.375 gives 37.5 and shows as "38".
void SliderText::UpdateValue(float val) {
    if (Text* text = textModule.Get())
        text->SetText(std::to_string(std::lrint(double(multiplier) * val)));
}

} // namespace corvane::game
