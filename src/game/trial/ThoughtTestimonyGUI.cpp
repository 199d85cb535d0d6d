/*
 * Shows a stream of thoughts as drifting, fading texts that take turns in a small ring of slots.
 * ShowThought finds or loads the view and passes the message to LoadText, which fades out the
 * previous slot, fills the next one and starts its drift and fade-in. The handles in tweens and
 * fades let a slot's running sequences be stopped before new ones start. UnloadAll gives up the
 * shared instance, fades every slot out and leaves the destruction to Hide().
 */
#include "game/trial/ThoughtTestimonyGUI.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/Text.h"
#include "engine/services/Log.h"
#include "game/GameEvents.h"
#include "game/effects/FadeModule.h"
#include "game/gui/GUIElementInstance.h"
#include "game/gui/GUILoader.h"

#include <algorithm>
#include <cmath>

namespace corvane::game {

CORVANE_COMPONENT(ThoughtTestimonyGUI);

namespace {

constexpr float STEP_SLACK = 1e-4f;

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

float FrameTime(const Component& by) {
    // A component without a scene borrows the current one. With neither, the frame time is 0, and
    // drifts and fades stand still.
    const Scene* scene = by.GetScene() ? by.GetScene() : Scene::Current();
    return scene ? static_cast<float>(scene->DeltaTime()) : 0.0f;
}

} // namespace

void ThoughtTestimonyGUI::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("textModules", textModules);
    f("tweenSpeed", tweenSpeed);
    f("alphaSpeed", alphaSpeed);
    f("targetAlpha", targetAlpha);
}

void ThoughtTestimonyGUI::OnCreate() {
    instance = this;
    if (!textModules.empty())
        if (const Text* first = textModules.front().Get())
            textColour = first->GetColour();
    textRects.clear();
    origins.clear();
    // A missing text still adds an entry, so that slot numbers match across textModules, textRects
    // and origins.
    for (const Ref<Text>& module : textModules) {
        const Text* text = module.Get();
        textRects.emplace_back(text ? text->GetObject()->GetComponent<RectTransform>() : nullptr);
        origins.push_back(text ? text->GetObject()->WorldPosition() : Vec3{});
    }
    // Seconds for a fade across the full range from 0 to 1: a speed of 2 gives 0.5. A speed of 0
    // or less gives no wait, which also avoids the division.
    alphaWait = alphaSpeed > 0 ? 1.0 / alphaSpeed : 0.0;
}

int ThoughtTestimonyGUI::SlotCount() const {
    return std::min(static_cast<int>(textModules.size()), SLOTS);
}

int ThoughtTestimonyGUI::Direction(int slot) {
    // Slots 0 and 3 drift towards positive x, the others towards negative x.
    return slot == 0 || slot == 3 ? 1 : -1;
}

void ThoughtTestimonyGUI::FadeFocus(float alpha) {
    // Started on the focus component, not on this view, which may be destroyed while the fade is
    // still running.
    if (CharacterFocusFade* focus = CharacterFocusFade::instance.Get())
        focus->StartSequence(focus->Fade(alpha, Colour::Black(), FadeModule::DEFAULT_FADE_SPEED));
}

void ThoughtTestimonyGUI::ShowThought(const std::string& message) {
    ThoughtTestimonyGUI* view = instance.Get();
    if (!view || view->IsDestroyed()) {
        GUILoader* loader = GUILoader::instance.Get();
        if (!loader) {
            Log::Once("thought-no-gui-loader",
                      "no GUI loader in the scene; thoughts are not shown");
            return;
        }
        view = loader->LoadGUIElement<ThoughtTestimonyGUI>(GUILoader::THOUGHT_VIEW);
        if (!view) {
            Log::Once(
                "thought-no-view",
                "the GUI \"Thought View\" has no ThoughtTestimonyGUI; thoughts are not shown");
            return;
        }
        instance = view;
    }
    view->LoadText(message);
}

void ThoughtTestimonyGUI::UnloadLoaded() {
    if (ThoughtTestimonyGUI* view = instance.Get(); view && !view->IsDestroyed())
        view->UnloadAll();
}

void ThoughtTestimonyGUI::LoadText(const std::string& message) {
    std::string text = message;
    ReplaceAll(text, "[q]", "\"");
    ReplaceAll(text, "[i]", "<i>");
    ReplaceAll(text, "[/i]", "</i>");
    GameEvents::Emit("thought", {{"text", text}});

    const int count = SlotCount();
    if (count == 0)
        return;
    // Only the first thought darkens the focus; later ones find it already done.
    if (!loaded)
        FadeFocus(1);
    loaded = true;
    // Brings the slot number back into range before it is used as an index.
    alt %= count;

    // The slot before 0 is the last one: with four slots, alt 0 gives -1, then 3. With a single
    // slot, previous equals alt, and the fade-out started below is stopped again before the
    // fade-in.
    int previous = alt - 1;
    if (previous < 0)
        previous += count;
    fades[previous].Stop();
    fades[previous] = StartSequence(FadeText(previous, 0));

    // A drift or fade left from the slot's last turn must stop first, or two sequences would
    // change the same text each frame.
    tweens[alt].Stop();
    fades[alt].Stop();
    if (Text* module = textModules[alt].Get())
        module->SetText(text);
    tweens[alt] = StartSequence(Tween(alt));
    fades[alt] = StartSequence(FadeText(alt, targetAlpha));

    alt = (alt + 1) % count;
}

void ThoughtTestimonyGUI::UnloadAll() {
    // Cleared before the fade-out, so a thought arriving meanwhile loads a new view and not the
    // one about to be destroyed. The check leaves a newer view's entry alone.
    if (instance.Get() == this)
        instance = nullptr;
    if (loaded)
        FadeFocus(0);
    loaded = false;
    for (int i = 0; i < SlotCount(); ++i) {
        fades[i].Stop();
        fades[i] = StartSequence(FadeText(i, 0));
    }
    StartSequence(Hide());
}

Sequence ThoughtTestimonyGUI::Show() {
    co_await WaitFrame();
}

Sequence ThoughtTestimonyGUI::Hide() {
    Ref<ThoughtTestimonyGUI> self(this);
    FadeFocus(0);
    // Lasts as long as a full text fade, so the texts can finish before the element goes.
    co_await WaitSeconds(alphaWait);
    // The view may have been destroyed by something else during the wait.
    if (!self)
        co_return;
    GUIElementInstance::DestroyElement(this);
    co_await WaitFrame();
}

Sequence ThoughtTestimonyGUI::Tween(int target) {
    const float direction = static_cast<float>(Direction(target));
    // There is no end position: the drift goes on until its handle is stopped or the rectangle is
    // gone.
    while (true) {
        RectTransform* rect = textRects[static_cast<size_t>(target)].Get();
        if (!rect || rect->IsDestroyed()) {
            tweens[target] = {};
            co_return;
        }
        Object* object = rect->GetObject();
        // Scaled by frame time, so the speed doesn't depend on the frame rate: at a tweenSpeed of
        // 30, a frame of 0.02 seconds moves the text by 0.6.
        object->SetWorldPosition(object->WorldPosition() +
                                 Vec3{direction * tweenSpeed * FrameTime(*this), 0, 0});
        co_await WaitFrame();
    }
}

Sequence ThoughtTestimonyGUI::FadeText(int target, float target_alpha) {
    Ref<Text> module = textModules[static_cast<size_t>(target)];
    // Starts from the alpha on screen, so a fade that replaces another carries on without a jump.
    // A missing text starts at the goal and ends at once.
    float alpha = module ? module->GetColour().a : target_alpha;
    while (true) {
        if (!module || alpha == target_alpha) {
            fades[target] = {};
            co_return;
        }
        // With a speed of 2 and frames of 0.1 seconds the step is 0.2: from 0 to 0.5 the alpha
        // goes 0.2, 0.4, 0.5. The last step assigns the goal itself, which is why the exact
        // comparison above can end the loop.
        const float step = alphaSpeed * FrameTime(*this);
        // Within rounding of the goal counts as there, so that a full fade takes exactly
        // alphaWait and not a frame more.
        if (std::abs(target_alpha - alpha) <= step + STEP_SLACK)
            alpha = target_alpha;
        else
            alpha += alpha < target_alpha ? step : -step;
        module->SetColour(textColour.WithAlpha(alpha));
        co_await WaitFrame();
    }
}

} // namespace corvane::game
