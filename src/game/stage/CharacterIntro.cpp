/*
 * Plays a character's introduction as sequences that advance once per frame. ShowChar gathers
 * name, occupation and sprite, moves the text groups out of place, then awaits the picture and the
 * two bars in turn, while the shadow and the text glides run beside it as sequences of their own.
 * Objects can vanish during a wait, so references are tested again before they are used.
 * LoadBackgroundColour is a separate call that ShowChar does not make.
 */
#include "game/stage/CharacterIntro.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Scene.h"
#include "engine/core/Template.h"
#include "engine/gui/AlphaGroup.h"
#include "engine/gui/Image.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/Text.h"
#include "engine/runtime/Engine.h"
#include "engine/services/ContentRoot.h"
#include "game/GameEvents.h"
#include "game/audio/SFXHandler.h"
#include "game/dialogue/Axiom.h"
#include "game/stage/CardContinue.h"
#include "game/stage/CharacterLibrary.h"
#include "game/stage/CharacterPortrait.h"
#include "game/state/CorvaneException.h"
#include "game/state/GameStateHandler.h"

#include <algorithm>
#include <cmath>

namespace corvane::game {

namespace {

constexpr const char* CHARACTER_KIND = "Character";
// Rounding allowance on a 0 to 1 progress value; without it a tiny remainder would cost one more
// frame.
constexpr float STEP_SLACK = 1e-6f;

float DeltaTime() {
    Scene* scene = Scene::Current();
    return scene ? scene->DeltaTime() : 0.0f;
}

// Returns exactly 1 at the end, which the loops testing p < 1 rely on. At rate 3 and 1/60 second a
// step is 0.05, so 20 steps go from 0 to 1. With no time passing, p stays where it is unless it is
// already within the slack.
float StepTowardsOne(float p, float rate) {
    const float step = rate * DeltaTime();
    return 1 - p <= step + STEP_SLACK ? 1.0f : p + step;
}

float Length(Vec3 v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// The result points into the library's own list, so it is good only while that list is unchanged.
// ShowChar is done with it before its first wait.
const CharacterData& FindCharacter(const std::string& char_name) {
    CharacterLibrary* library = CharacterLibrary::instance.Get();
    const CharacterData* character = library ? library->GetCharacter(char_name) : nullptr;
    if (!character)
        throw DoesntExistException(CHARACTER_KIND, char_name);
    return *character;
}

// What the intro takes from the character's portrait: its first emotion's body
// sprite and the top edge offset of its rectangle. The template is built
// off-scene, so no portrait comes alive.
struct PortraitLook {
    AssetPath sprite;
    bool hasTop = false;
    float top = 0;
};

// A character without a loadable template gives an empty look rather than an error; the caller
// then sets an empty sprite and keeps the holder's own top edge.
PortraitLook ReadPortrait(const std::string& char_name) {
    PortraitLook look;
    CharacterLibrary* library = CharacterLibrary::instance.Get();
    auto portraitTemplate = library ? library->GetCharTemplate(char_name) : nullptr;
    if (!portraitTemplate || !portraitTemplate->doc)
        return look;
    TemplateResolver includes;
    // Without an engine the resolver stays empty, and the template is built without a way to load
    // includes.
    if (Engine* engine = Engine::Instance())
        includes = [engine](const std::string& path) {
            const ContentRoot& content = engine->Content();
            return IncludedTemplate{engine->LoadTemplate(path), content.DisplayName(content.Resolve(
                                                                    ResourceKind::Template, path))};
        };
    std::unique_ptr<Object> tree =
        BuildTemplate(*portraitTemplate->doc, portraitTemplate->file, includes);
    // A duo is a portrait made of two; its first half with emotions stands for it.
    for (CharacterPortrait* portrait : tree->GetComponentsInChildren<CharacterPortrait>(true))
        if (!portrait->emotions.empty()) {
            look.sprite = portrait->emotions.front().baseSprite;
            break;
        }
    // The top edge comes from the root of the tree, even when the sprite was found on a portrait
    // further down.
    if (RectTransform* rect = RectOf(tree.get())) {
        look.hasTop = true;
        look.top = rect->OffsetMax().y;
    }
    return look;
}

void PlaySound(const char* name) {
    if (SFXHandler* sfx = SFXHandler::instance.Get())
        sfx->PlaySFX(name);
}

} // namespace

Vec3 SmoothApproach(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float maxSpeed,
                    float deltaTime) {
    // With no time passed the velocity is kept too, so the motion resumes unchanged on the next
    // step.
    if (deltaTime <= 0)
        return current;
    // The lower bound keeps omega finite when smoothTime is 0 or negative.
    smoothTime = std::max(smoothTime, 1e-4f);
    // A critically damped spring solved exactly over the step: with ω = 2 /
    // smoothTime and the offset c from the target, c(t) = (c + (v + ω c) t) e^(−ω
    // t).
    const float omega = 2 / smoothTime;
    Vec3 offset = current - target;
    const float reach = maxSpeed * smoothTime;
    // Shortens a long offset but keeps its direction. With maxSpeed 10 and smoothTime 1 the reach
    // is 10, so a target 100 units away pulls only as hard as one 10 units away.
    if (const float length = Length(offset); length > reach && length > 0)
        offset = offset * (reach / length);
    const float decay = std::exp(-omega * deltaTime);
    const Vec3 drive = velocity + offset * omega;
    const Vec3 nextOffset = (offset + drive * deltaTime) * decay;
    velocity = (velocity - drive * (omega * deltaTime)) * decay;
    // Moves by the change in the offset instead of placing the result relative to the target: with
    // 100 units capped to 10, the latter would jump to within 10 units at once.
    Vec3 next = current + (nextOffset - offset);
    // Arriving exactly rather than swinging past: the spring never crosses its
    // target.
    const Vec3 before = target - current, after = target - next;
    // A negative dot product means the target now lies behind the direction of travel. The
    // velocity is cleared along with the snap, or the next step would carry on past the target.
    if (before.x * after.x + before.y * after.y + before.z * after.z < 0) {
        next = target;
        velocity = {};
    }
    return next;
}

void CharacterIntro::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("occupationHolder", occupationHolder);
    f("occupationBar", occupationBar);
    f("occupationText", occupationText);
    f("nameHolder", nameHolder);
    f("nameBar", nameBar);
    f("nameText", nameText);
    f("charHolder", charHolder);
    f("charGroup", charGroup);
    f("charImage", charImage);
    f("charShadow", charShadow);
    f("background", background);
    f("dropShadowOffset", dropShadowOffset);
    f("offscreenDist", offscreenDist);
    f("textMoveSpeed", textMoveSpeed);
}

void CharacterIntro::LoadBackgroundColour(std::string char_name) {
    const CharacterData& character = FindCharacter(char_name);
    if (Image* image = background.Get())
        image->SetColour(character.colour);
}

Sequence CharacterIntro::ShowChar(std::string char_name) {
    // The sequence can outlive its component, so this reference is checked after each wait before
    // members are used.
    Ref<CharacterIntro> self(this);
    const CharacterData& character = FindCharacter(char_name);
    const PortraitLook look = ReadPortrait(character.name);
    GameEvents::Emit("char-intro", {{"name", character.name}});

    if (Image* image = charImage.Get())
        image->SetSprite(look.sprite);
    if (Image* shadow = charShadow.Get())
        shadow->SetSprite(look.sprite);
    RectTransform* holder = charHolder.Get();
    // Only the top edge is taken from the portrait; the right edge stays as it was.
    if (holder && look.hasTop)
        holder->SetOffsetMax({holder->OffsetMax().x, look.top});

    Vec3 occupationTarget, nameTarget;
    // The position found here becomes the destination, so it must be read before the shift. With x
    // at 200 and offscreenDist at 1000, the occupation starts at -800 and the name, shifted the
    // other way, at 1200.
    if (RectTransform* occupation = occupationHolder.Get()) {
        occupationTarget = occupation->GetObject()->localPosition;
        occupation->GetObject()->localPosition = occupationTarget - Vec3{offscreenDist, 0, 0};
    }
    std::string occupation;
    // An override in the game state wins; a blank one falls back to the character's own
    // occupation.
    if (GameStateHandler* state = GameStateHandler::instance.Get())
        occupation = state->gameState.GetOccupationOverride(character.name);
    if (IsBlankText(occupation))
        occupation = character.occupation;
    if (Text* text = occupationText.Get())
        text->SetText(occupation);

    if (RectTransform* name = nameHolder.Get()) {
        nameTarget = name->GetObject()->localPosition;
        name->GetObject()->localPosition = nameTarget + Vec3{offscreenDist, 0, 0};
    }
    if (Text* text = nameText.Get())
        text->SetText(character.displayName);

    PlaySound("Char Intro");

    // Held as a reference because the plain holder pointer may dangle after a wait.
    Ref<Object> picture(holder ? holder->GetObject() : nullptr);
    const Vec3 pictureTarget = picture ? picture->localPosition : Vec3{};
    const Vec3 pictureStart = pictureTarget + Vec3{100, 0, 0};
    float p = 0;
    // The first step is applied before the first wait, so the picture is never shown at full
    // opacity in its final place beforehand.
    do {
        p = StepTowardsOne(p, 3);
        // Clamped so that the alpha stays in range and the picture stays between its start and its
        // target, whatever the easing returns.
        const float eased = std::clamp(Axiom::SineLerp(p), 0.0f, 1.0f);
        if (AlphaGroup* group = charGroup.Get())
            group->SetAlpha(eased);
        if (picture)
            picture->localPosition = pictureStart + (pictureTarget - pictureStart) * eased;
        co_await WaitFrame();
        if (!self)
            co_return;
    } while (p < 1);
    // Sets the exact end values, in case the easing at 1 falls slightly short.
    if (AlphaGroup* group = charGroup.Get())
        group->SetAlpha(1);
    if (picture)
        picture->localPosition = pictureTarget;

    // Started, not awaited, so the shadow fades in while the bars grow.
    StartSequence(OffsetShadow());
    PlaySound("Char Intro Cards");

    co_await GrowBar(nameBar);
    if (!self)
        co_return;
    // The name glides in while the occupation bar is still growing.
    StartSequence(LoadName(nameTarget));
    co_await GrowBar(occupationBar);
    if (!self)
        co_return;
    StartSequence(LoadOccup(occupationTarget));

    co_await WaitSeconds(0.5);
    if (!self)
        co_return;
    co_await WaitForCardContinue(0, Ref<Component>(this));
}

Sequence CharacterIntro::GrowBar(Ref<Image> bar) {
    float p = 0;
    do {
        p = StepTowardsOne(p, 6);
        // A missing bar still takes its time in the loop, so the steps after it keep their timing.
        if (Image* image = bar.Get())
            image->GetObject()->localScale = {1, p, 1};
        co_await WaitFrame();
    } while (p < 1);
}

Sequence CharacterIntro::LoadName(Vec3 target) {
    // The side is 1 for the right and -1 for the left, and must match the direction ShowChar
    // shifted the holder.
    return LoadHolder(nameHolder, target, 1);
}

Sequence CharacterIntro::LoadOccup(Vec3 target) {
    return LoadHolder(occupationHolder, target, -1);
}

Sequence CharacterIntro::LoadHolder(Ref<RectTransform> holder, Vec3 target, float side) {
    Ref<Object> moving(holder ? holder->GetObject() : nullptr);
    if (!moving)
        co_return;
    const Vec3 start = moving->localPosition;
    // With offscreenDist 1000 and side 1, the holder rushes from 1000 units right of its place to
    // 100 units right of it, leaving the rest to the slow glide.
    const Vec3 firstGoal = target + Vec3{side * 0.1f * offscreenDist, 0, 0};
    float p = 0;
    do {
        p = StepTowardsOne(p, 6);
        moving->localPosition = start + (firstGoal - start) * p;
        co_await WaitFrame();
        if (!moving)
            co_return;
    } while (p < 1);
    Vec3 velocity{};
    // Has no end of its own and stops only when the object is gone, so awaiting it would hold
    // ShowChar up.
    for (;;) {
        moving->localPosition = SmoothApproach(moving->localPosition, target, velocity, 1.0f,
                                               textMoveSpeed, DeltaTime());
        co_await WaitFrame();
        if (!moving)
            co_return;
    }
}

Sequence CharacterIntro::OffsetShadow() {
    Image* shadow = charShadow.Get();
    if (!shadow)
        co_return;
    // Hidden and placed before the first wait, so the shadow does not flash at full strength.
    shadow->SetAlpha(0);
    shadow->GetObject()->localPosition = {dropShadowOffset, 0, 0};
    Ref<Image> fading(shadow);
    float alpha = 0;
    for (;;) {
        // Adds 6 per second, so the fade takes about a sixth of a second; the final step writes
        // exactly 1.
        alpha = std::min(1.0f, alpha + 6 * DeltaTime());
        if (1 - alpha <= STEP_SLACK) {
            fading->SetAlpha(1);
            co_await WaitFrame();
            co_return;
        }
        fading->SetAlpha(alpha);
        co_await WaitFrame();
        if (!fading)
            co_return;
    }
}

CORVANE_COMPONENT(CharacterIntro);

} // namespace corvane::game
