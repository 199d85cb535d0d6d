/*
 * Animates a card in and out over several frames and builds the narrator lines that go with it.
 * Show() and Hide() are coroutines that share SlideWindow for movement, and Advance turns frame
 * time into progress for slides and fades alike. The element can be destroyed while a sequence is
 * suspended, so each loop tests a Ref to the card after waiting, before touching members again.
 * The text functions need no card: they look the name up in the item and spell libraries and fill
 * in a fixed form.
 */
#include "game/gui/EvidenceNotification.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/gui/AlphaGroup.h"
#include "engine/gui/RectTransform.h"
#include "engine/services/Log.h"
#include "game/GameEvents.h"
#include "game/audio/SFXHandler.h"
#include "game/dialogue/Axiom.h"
#include "game/dialogue/ScriptBindings.h"
#include "game/gui/GUIElementInstance.h"
#include "game/stage/ItemLibrary.h"
#include "game/stage/SpellLibrary.h"

#include <cmath>

namespace corvane::game {

CORVANE_COMPONENT(EvidenceNotification);
CORVANE_SCRIPT_FUNCTION("evidenceMessage", EvidenceNotification::YarnEvidenceMessage);
CORVANE_SCRIPT_FUNCTION("evidenceUpdateMessage", EvidenceNotification::YarnUpdateEvidenceMessage);

namespace {

const char* const EVIDENCE_SOUND = "Evidence";
const char* const PLACEHOLDER = "/EVIDENCE/";
// A progress this close to its goal has reached it; keeps whole-frame counts exact at fixed steps.
constexpr double STEP_SLACK = 1e-6;

// Moves `progress` toward `goal` by one frame's worth of `rate`, stopping exactly on the goal.
double Advance(double progress, double goal, double rate, const Component& owner) {
    // A component that has no scene falls back to the current one; with neither, the step is 0 and
    // progress stays where it is unless it is already within the slack of its goal.
    Scene* scene = owner.GetScene() ? owner.GetScene() : Scene::Current();
    const double step = rate * (scene ? scene->DeltaTime() : 0.0);
    const double left = goal - progress;
    // Rounding would otherwise cost a frame: nine steps of 0.1 add up to 0.8999999999999999, which
    // leaves slightly more than one step, and an eleventh frame would be needed to reach 1.
    if (std::abs(left) <= step + STEP_SLACK)
        return goal;
    return progress + (left > 0 ? step : -step);
}

Vec3 Between(Vec3 from, Vec3 to, float t) {
    return {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t,
            from.z + (to.z - from.z) * t};
}

std::string Message(const char* form, const std::string& evidence) {
    std::string shown = evidence;
    if (const Evidence* entry = EvidenceNotification::GetEvidence(evidence)) {
        shown = entry->displayName;
    } else {
        std::string message = "the narrator names \"" + evidence +
                              "\" as it is written: it is no clue of the current episode and no "
                              "spell";
        // The error event is tied to the result of Log::Once, whose key contains the name, so a
        // line that is evaluated repeatedly does not report the same name each time.
        if (Log::Once("evidence-message-unknown:" + evidence, message))
            GameEvents::Emit("error", {{"message", message}});
    }
    std::string text = form;
    // `form` must contain the placeholder: find() would otherwise give npos and replace() would
    // throw. With a display name of "Silver Key" the added form becomes "Narrator: Silver Key has
    // been added to your NOTES".
    text.replace(text.find(PLACEHOLDER), std::string_view(PLACEHOLDER).size(), shown);
    return text;
}

} // namespace

void EvidenceNotification::Fields(FieldVisitor& f) {
    EvidenceDisplay::Fields(f);
    f("cGroup", cGroup);
    f("windowTrans", windowTrans);
}

void EvidenceNotification::OnCreate() {
    // The card created last becomes the one that `instance` refers to.
    instance = this;
}

Object* EvidenceNotification::Window() const {
    RectTransform* rect = windowTrans.Get();
    return rect ? rect->GetObject() : nullptr;
}

void EvidenceNotification::SetAlpha(float alpha) {
    if (AlphaGroup* group = cGroup.Get())
        group->SetAlpha(alpha);
}

Sequence EvidenceNotification::Show() {
    Ref<EvidenceNotification> self(this);
    if (SFXHandler* sfx = SFXHandler::instance.Get())
        sfx->PlaySFX(EVIDENCE_SOUND, false);
    Object* window = Window();
    if (!window)
        co_return;
    // The resting place is read from the window itself before it is moved aside, so Show() must
    // start while the window stands at its authored position.
    const Vec3 target = window->localPosition;
    window->localPosition = {target.x + SLIDE_DISTANCE, target.y, target.z};

    double progress = 0;
    do {
        progress = Advance(progress, 1, FADE_RATE, *this);
        SetAlpha(static_cast<float>(progress));
        co_await WaitFrame();
        // The window is fetched again after each wait, since the pointer from before the
        // suspension may no longer be valid.
        if (!self || !(window = Window()))
            co_return;
    } while (progress < 1);

    co_await SlideWindow(window->localPosition, target);
    if (!self || !Window())
        co_return;
    co_await WaitFrame();
}

Sequence EvidenceNotification::SlideWindow(Vec3 start, Vec3 target) {
    Ref<EvidenceNotification> self(this);
    double progress = 0;
    do {
        progress = Advance(progress, 1, SLIDE_RATE, *this);
        // Each position is computed from the fixed start and target, not added to the last one, so
        // rounding does not build up over the slide.
        if (Object* window = Window())
            window->localPosition =
                Between(start, target, Axiom::SineLerp(static_cast<float>(progress)));
        co_await WaitFrame();
        if (!self || !Window())
            co_return;
    } while (progress < 1);
    // Window() was checked after the last wait and nothing has suspended since, so it is not null
    // here. The assignment makes the end position exact whatever the curve returned.
    Window()->localPosition = target;
}

Sequence EvidenceNotification::FadeOut() {
    Ref<EvidenceNotification> self(this);
    double progress = 1;
    do {
        progress = Advance(progress, 0, FADE_RATE, *this);
        SetAlpha(static_cast<float>(progress));
        co_await WaitFrame();
        if (!self)
            co_return;
    } while (progress > 0);
}

Sequence EvidenceNotification::Hide() {
    Ref<EvidenceNotification> self(this);
    // The fade is started without being awaited so that it overlaps the slide. It needs 1/5 s
    // against the slide's 1/4 s, so the card is transparent before the element is destroyed.
    if (IsRunning())
        StartSequence(FadeOut());
    if (Object* window = Window()) {
        const Vec3 start = window->localPosition;
        co_await SlideWindow(start, {start.x - SLIDE_DISTANCE, start.y, start.z});
        if (!self || !Window())
            co_return;
    }
    GUIElementInstance::DestroyElement(this);
    co_await WaitFrame();
}

const Evidence* EvidenceNotification::GetEvidence(const std::string& evidence_name) {
    // Items are tried first, so an item hides a spell of the same name; a missing library is
    // simply passed over.
    if (const ItemLibrary* items = ItemLibrary::instance.Get())
        if (const Item* item = items->GetItem(evidence_name))
            return item;
    if (const SpellLibrary* spells = SpellLibrary::instance.Get())
        return spells->GetSpell(evidence_name);
    return nullptr;
}

std::string EvidenceNotification::YarnEvidenceMessage(std::string evidence) {
    return Message(EVIDENCE_MESSAGE, evidence);
}

std::string EvidenceNotification::YarnUpdateEvidenceMessage(std::string evidence) {
    return Message(UPDATE_MESSAGE, evidence);
}

} // namespace corvane::game
