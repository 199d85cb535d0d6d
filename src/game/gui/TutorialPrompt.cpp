/*
 * Fills a tutorial card and animates it in and out, one step per frame. Show fades the card in
 * while its window waits off to the side, and only then slides it into place; Hide runs the fade
 * and the slide together and destroys the element after the slide. The card can be destroyed
 * during any wait, so each sequence holds a Ref to itself and asks Gone before touching members
 * again.
 */
#include "game/gui/TutorialPrompt.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/gui/AlphaGroup.h"
#include "engine/gui/Image.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/Text.h"
#include "game/audio/SFXHandler.h"
#include "game/dialogue/Axiom.h"
#include "game/gui/GUIElementInstance.h"

#include <algorithm>
#include <cmath>

namespace corvane::game {

CORVANE_COMPONENT(TutorialPrompt);

namespace {

// Rounding of the summed steps must not cost a frame: within this of the goal counts as there.
constexpr float STEP_SLACK = 1e-4f;

// Moves a progress value toward its goal by rate × this frame's duration, landing exactly on it.
float Advance(float p, float goal, float rate, const Component& by) {
    const Scene* scene = by.GetScene() ? by.GetScene() : Scene::Current();
    const float step = rate * (scene ? scene->DeltaTime() : 0.0f);
    // At 60 frames a second a rate of 5 steps by 1/12, so a fade takes 12 frames; the slack keeps
    // a sum just short of 1 from needing a thirteenth. Returning the goal itself is what lets the
    // callers' loops end.
    if (std::abs(goal - p) <= step + STEP_SLACK)
        return goal;
    return p < goal ? p + step : p - step;
}

float Eased(float p) {
    return Axiom::SineLerp(std::clamp(p, 0.0f, 1.0f));
}

} // namespace

void TutorialPrompt::Fields(FieldVisitor& f) {
    f("cGroup", cGroup);
    f("windowTrans", windowTrans);
    f("tutorialImage", tutorialImage);
    f("headerText", headerText);
    f("descriptionText", descriptionText);
}

void TutorialPrompt::SetData(const std::string& path, const std::string& header,
                             const std::string& message) {
    if (Image* image = tutorialImage.Get())
        image->SetSprite(AssetPath{Axiom::ParseResourcePath(path)});
    if (Text* text = headerText.Get())
        text->SetText(header);
    if (Text* text = descriptionText.Get())
        text->SetText(message);
}

// The prompt is tested first, since its object and element can only be asked for while it exists.
bool TutorialPrompt::Gone(const Ref<TutorialPrompt>& prompt) {
    if (!prompt || prompt->IsDestroyed())
        return true;
    const Object* object = prompt->GetObject();
    const Object* element = GUIElementInstance::ElementOf(prompt.Get());
    return !object || object->IsDestroyed() || !element || element->IsDestroyed();
}

void TutorialPrompt::SetAlpha(float alpha) {
    if (AlphaGroup* group = cGroup.Get())
        group->SetAlpha(alpha);
}

// Without a window this is the origin, and PlaceWindow does nothing, so the slides still run their
// time.
Vec3 TutorialPrompt::WindowPosition() const {
    const RectTransform* window = windowTrans.Get();
    return window ? window->GetObject()->localPosition : Vec3{};
}

void TutorialPrompt::PlaceWindow(Vec3 position) {
    if (RectTransform* window = windowTrans.Get())
        window->GetObject()->localPosition = position;
}

Sequence TutorialPrompt::Show() {
    Ref<TutorialPrompt> self(this);
    if (Gone(self))
        co_return;
    if (SFXHandler* sounds = SFXHandler::instance.Get())
        sounds->PlaySFX("Evidence", false);

    // The present position is taken as the resting place, so the window must stand there when Show
    // begins.
    const Vec3 target = WindowPosition();
    PlaceWindow(target + Vec3{SLIDE_DISTANCE, 0, 0});

    float p = 0;
    while (p < 1) {
        p = Advance(p, 1, FADE_RATE, *this);
        SetAlpha(p);
        co_await WaitFrame();
        if (Gone(self))
            co_return;
    }

    co_await SlideWindow(WindowPosition(), target);
    // SlideWindow returns the same way whether it finished or broke off, so the caller has to ask
    // again.
    if (Gone(self))
        co_return;
    co_await WaitFrame();
}

Sequence TutorialPrompt::SlideWindow(Vec3 start, Vec3 target) {
    Ref<TutorialPrompt> self(this);
    float p = 0;
    // Progress is linear and only the position is eased, so the curve does not change the
    // duration: at rate 4 it takes a quarter of a second.
    while (p < 1) {
        p = Advance(p, 1, SLIDE_RATE, *this);
        PlaceWindow(start + (target - start) * Eased(p));
        co_await WaitFrame();
        if (Gone(self))
            co_return;
    }
    PlaceWindow(target);
}

Sequence TutorialPrompt::Hide() {
    Ref<TutorialPrompt> self(this);
    if (Gone(self))
        co_return;
    // Started on its own rather than awaited, so it runs beside the slide. At 0.2 s against 0.25 s
    // it is normally done before the element is destroyed.
    StartSequence(FadeOut());

    const Vec3 start = WindowPosition();
    co_await SlideWindow(start, start - Vec3{SLIDE_DISTANCE, 0, 0});
    if (Gone(self))
        co_return;
    GUIElementInstance::DestroyElement(this);
    co_await WaitFrame();
}

Sequence TutorialPrompt::FadeOut() {
    Ref<TutorialPrompt> self(this);
    float p = 1;
    while (p > 0) {
        p = Advance(p, 0, FADE_RATE, *this);
        SetAlpha(p);
        co_await WaitFrame();
        if (Gone(self))
            co_return;
    }
}

} // namespace corvane::game
