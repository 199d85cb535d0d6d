/*
 * Plays a character's emotions on three stacked image layers. Entering an emotion copies its
 * record into currentEmotion, announces the sprites to come and sets the layers; Routine, one per
 * enabled spell, then reads that copy and the talking and inStartUp flags to blink or talk on the
 * face layer. The face animation it starts is held in animRoutine, which is stopped before another
 * takes its place. Sequences that can outlive the portrait hold a Ref to it and test it after
 * waiting, before touching a member again.
 */
#include "game/stage/CharacterPortrait.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/gui/AlphaGroup.h"
#include "engine/gui/Image.h"
#include "engine/services/Random.h"
#include "game/audio/SFXHandler.h"
#include "game/effects/ScreenShaker.h"
#include "game/stage/CharacterLibrary.h"
#include "game/stage/EvidenceSprite.h"
#include "game/stage/PortraitHandler.h"

#include <algorithm>
#include <cmath>

namespace corvane::game {

namespace {

// A float frame duration added up over exactly 1 / speed seconds can leave a hair of the distance
// over; without this slack such a fade would take one frame more than it should.
constexpr float STEP_SLACK = 1e-5f;

// A static record, because GetEmotionSprites returns a reference that has to outlive the call.
const EmotionSprites& NoEmotion() {
    static const EmotionSprites none;
    return none;
}

void ShakeScreenOnce() {
    if (ScreenShaker* shaker = ScreenShaker::instance.Get())
        shaker->ShakeOnce(0);
}

} // namespace

// The order matters: the component must exist before it can be asked for its object. An object
// already marked for destruction fails the test although the pointer to it still works.
bool CharacterPortrait::OnStage(const CharacterPortrait* portrait) {
    return portrait && !portrait->IsDestroyed() && !portrait->GetObject()->IsDestroyed();
}

// Only authored data is visited. Run-time state such as currentEmotion and talking starts from its
// defaults and is rebuilt by whoever restores the portrait.
void CharacterPortrait::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("baseImage", baseImage);
    f("face", face);
    f("overlay", overlay);
    f("empty", empty);
    f("emotions", emotions);
    f("evidence", evidence);
}

// --- lifecycle ----------------------------------------------------------------------------------

void CharacterPortrait::OnCreate() {
    cGroup.Reset(GetObject()->GetComponent<AlphaGroup>());
    if (!cGroup)
        cGroup.Reset(GetObject()->AddComponent<AlphaGroup>());
    // The root object, which CollapseCharacter moves; the layers fall with it.
    trans.Reset(GetObject());
}

void CharacterPortrait::OnStart() {
    StartBehaving();
}

void CharacterPortrait::OnEnable() {
    StartBehaving();
}

void CharacterPortrait::OnDisable() {
    // Disabling stops every sequence of the component, the idle routine among them.
    animRoutine = {};
    // Lets the next OnEnable start a fresh Routine. talking, inStartUp and blink_timer keep their
    // values, so the new routine goes on from the same state.
    behaving = false;
}

// Reached from both OnStart and OnEnable. The flag makes the second call do nothing, since two
// routines would both drive the face layer and count blink_timer twice as fast.
void CharacterPortrait::StartBehaving() {
    if (behaving)
        return;
    behaving = true;
    StartSequence(Routine());
}

// Uses the current scene when the portrait has none of its own. With no scene at all the duration
// is 0, so timers and fades stand still instead of jumping.
float CharacterPortrait::FrameDuration() const {
    const Scene* scene = GetScene() ? GetScene() : Scene::Current();
    return scene ? scene->DeltaTime() : 0.0f;
}

// --- emotions -----------------------------------------------------------------------------------

const EmotionSprites& CharacterPortrait::GetEmotionSprites(const std::string& emotion) const {
    // The first match in list order wins, and an unknown name silently gives the first entry. The
    // result refers into `emotions`, so it holds only while that list is unchanged; code that
    // keeps the emotion copies it into currentEmotion.
    if (emotions.empty())
        return NoEmotion();
    const std::string wanted = ToLowerText(emotion);
    for (const EmotionSprites& candidate : emotions)
        if (ToLowerText(candidate.emotion) == wanted)
            return candidate;
    return emotions.front();
}

// An empty path becomes the portrait's blank sprite, which clears what the layer showed before. A
// layer the portrait lacks is skipped.
void CharacterPortrait::SetLayer(const Ref<Image>& layer, const AssetPath& sprite) {
    if (Image* image = layer.Get())
        image->SetSprite(sprite.Empty() ? empty : sprite);
}

void CharacterPortrait::AnnounceEmotion() {
    // Every sprite the emotion can swap in is shown in the rectangle of the layer it goes to,
    // so the renderer can have each ready before the swap. A layer given nothing shows the blank.
    const auto add = [this](std::vector<AssetPath>& list, const AssetPath& sprite) {
        // Mirrors SetLayer: an empty path is announced as the blank that will really be shown.
        // Duplicates are dropped, so a talk cycle that returns to the same mouth lists it once.
        const AssetPath& shown = sprite.Empty() ? empty : sprite;
        if (!shown.Empty() && std::find(list.begin(), list.end(), shown) == list.end())
            list.push_back(shown);
    };
    std::vector<AssetPath> bodies, overlays, faces;
    const auto addEmotion = [&](const EmotionSprites& sprites) {
        for (const AnimFrame& frame : sprites.startup) {
            // A frame without a body leaves both layers as they are.
            if (frame.sprite.Empty())
                continue;
            add(bodies, frame.sprite);
            add(overlays, frame.overlay);
        }
        add(bodies, sprites.baseSprite);
        add(overlays, sprites.overlay);
    };
    // The lists are built whole from currentEmotion and expected_, so this has to run again after
    // either of them changes.
    addEmotion(currentEmotion);
    for (const AssetPath& sprite : currentEmotion.blink)
        add(faces, sprite);
    for (const AssetPath& sprite : currentEmotion.talk)
        add(faces, sprite);
    // Of those expected, what entering each shows at once and its talk, which follows at once
    // (its blinks come seconds later and are announced then).
    for (const std::string& emotion : expected_) {
        // Resolved the same way as on entry, so an expected name the portrait does not know
        // announces the fallback emotion.
        const EmotionSprites& next = GetEmotionSprites(emotion);
        addEmotion(next);
        for (const AssetPath& sprite : next.talk)
            add(faces, sprite);
    }
    if (Image* image = baseImage.Get())
        image->SetUpcomingSprites(std::move(bodies));
    if (Image* image = overlay.Get())
        image->SetUpcomingSprites(std::move(overlays));
    if (Image* image = face.Get())
        image->SetUpcomingSprites(std::move(faces));
}

void CharacterPortrait::ExpectEmotion(const std::string& emotion) {
    ExpectEmotions({emotion});
}

// Here `emotions` is the parameter, which hides the member of that name. Names are lowered, and
// empty ones and repeats dropped: {"Happy", "happy", ""} becomes {"happy"}. An empty list
// withdraws the expectation.
void CharacterPortrait::ExpectEmotions(std::vector<std::string> emotions) {
    std::vector<std::string> wanted;
    for (const std::string& emotion : emotions) {
        std::string lower = ToLowerText(emotion);
        if (!lower.empty() && std::find(wanted.begin(), wanted.end(), lower) == wanted.end())
            wanted.push_back(std::move(lower));
    }
    // Spares the layers a new announcement when the same names are expected again in the same
    // order.
    if (wanted == expected_)
        return;
    expected_ = std::move(wanted);
    AnnounceEmotion();
}

// Must run after currentEmotion is set and before AnnounceEmotion, or the emotion just entered
// would still be announced as coming. Names are compared through GetEmotionSprites, so an unknown
// expected name counts as entered once the fallback emotion is current.
void CharacterPortrait::EnteredExpected() {
    // The emotion expected next may be announced before the one that comes first is entered
    // (the script is read ahead as a line starts, before the line sets its own emotion).
    for (const std::string& emotion : expected_)
        if (GetEmotionSprites(emotion).emotion == currentEmotion.emotion) {
            expected_.clear();
            // Has to follow the clear at once, because clearing the vector invalidates the loop's
            // iterators.
            return;
        }
}

// Stopping leaves the face on the last sprite it showed, so callers that want it blank set the
// layer themselves.
void CharacterPortrait::StopAnim() {
    animRoutine.Stop();
    animRoutine = {};
}

// The immediate half of a change of emotion: it ends talking and puts the first look on the layers
// without waiting for a frame. The old face animation is stopped first, so it cannot draw the
// previous emotion's face over the new body.
bool CharacterPortrait::PrepareEmotion(const std::string& emotion) {
    talking = false;
    StopAnim();
    currentEmotion = GetEmotionSprites(emotion);
    EnteredExpected();
    AnnounceEmotion();
    if (EvidenceSprite* item = evidence.Get())
        item->visible = currentEmotion.showEvidence;
    bool startsUp = false;
    if (!currentEmotion.startup.empty()) {
        // Routine waits while this is set. SetEmotion lowers it after playing the start-up,
        // LoadEmotion when it skips to the end.
        inStartUp = true;
        SetLayer(baseImage, currentEmotion.startup.front().sprite);
        SetLayer(overlay, currentEmotion.startup.front().overlay);
        startsUp = true;
    } else {
        SetLayer(baseImage, currentEmotion.baseSprite);
        SetLayer(overlay, currentEmotion.overlay);
    }
    SetLayer(face, empty);
    return startsUp;
}

// Unlike PrepareEmotion this leaves `talking` alone, so a portrait that is talking goes on with
// the new emotion's talk frames once Routine notices that the old animation has stopped.
Sequence CharacterPortrait::SetEmotion(std::string emotion) {
    Ref<CharacterPortrait> self(this);
    StopAnim();
    currentEmotion = GetEmotionSprites(emotion);
    EnteredExpected();
    AnnounceEmotion();
    if (EvidenceSprite* item = evidence.Get())
        item->visible = currentEmotion.showEvidence;
    if (!currentEmotion.startup.empty()) {
        // PlayAnim takes the frames by value, so replacing currentEmotion during the start-up does
        // not disturb the frames being played.
        co_await PlayAnim(currentEmotion.startup);
        if (!self)
            co_return;
        inStartUp = false;
    }
    // currentEmotion is read again after the wait: if another emotion was entered during the
    // start-up, its resting look is the one shown.
    SetLayer(baseImage, currentEmotion.baseSprite);
    SetLayer(overlay, currentEmotion.overlay);
    SetLayer(face, empty);
    // Makes the sequence last at least one frame even without a start-up.
    co_await WaitFrame();
}

void CharacterPortrait::LoadEmotion(const std::string& emotion) {
    PrepareEmotion(emotion);
    if (currentEmotion.startup.empty())
        return;
    // PrepareEmotion raised this for an animation that will not be played here; left up, it would
    // hold Routine and the portrait would not blink.
    inStartUp = false;
    const AnimFrame& last = currentEmotion.startup.back();
    SetLayer(baseImage, last.sprite);
    SetLayer(overlay, last.overlay);
    SetLayer(face, empty);
}

// Starts no animation itself. Enabling raises the flag that Routine reads on its next pass;
// disabling also stops animRoutine, which lets Routine out of its talk wait.
void CharacterPortrait::SetTalking(bool enable) {
    StopAnim();
    talking = enable;
    if (!enable) {
        SetLayer(baseImage, currentEmotion.baseSprite);
        SetLayer(face, empty);
    }
}

// --- animation ----------------------------------------------------------------------------------

Sequence CharacterPortrait::Routine() {
    // Each pass takes at least one frame. Silence is counted towards a blink, while talk takes the
    // routine over until its animation is stopped.
    while (true) {
        if (!talking) {
            blink_timer += FrameDuration();
            // The limit is drawn anew on each pass. No blink comes before 2 seconds, more draws
            // fall below the timer as it climbs, and past 4 seconds any draw does.
            if (blink_timer > Random::Range(2.0f, 4.0f)) {
                blink_timer = 0;
                StopAnim();
                // The blink runs beside this routine, which does not wait for it, so the next
                // interval is counted from the start of the blink.
                animRoutine = StartSequence(PlayAnim(false, currentEmotion.blink));
            }
            while (inStartUp)
                co_await WaitFrame();
        }
        // A separate test rather than an else, so talk that was switched on during the start-up
        // wait begins in the same pass.
        if (talking) {
            StopAnim();
            animRoutine = StartSequence(PlayAnim(true, currentEmotion.talk));
            // The talk loops, so this wait ends when someone stops animRoutine. If `talking` is
            // still set then, as after SetEmotion, the next pass starts again with the current
            // emotion's frames.
            while (animRoutine.IsRunning() || inStartUp)
                co_await WaitFrame();
        }
        co_await WaitFrame();
    }
}

// The sprites are taken by value, as the sequence outlives the call. Each shows for 7 / 60 s, so a
// blink of four sprites lasts about 0.47 s. A looping run ends by being stopped or by the portrait
// going away.
Sequence CharacterPortrait::PlayAnim(bool loop, std::vector<AssetPath> sprites) {
    Ref<CharacterPortrait> self(this);
    do {
        for (const AssetPath& sprite : sprites) {
            SetLayer(face, sprite);
            co_await WaitSeconds(FrameSeconds());
            if (!self)
                co_return;
        }
        // With no sprites the loop above never waits; without this frame a looping call would spin
        // forever without giving control back.
        if (sprites.empty()) {
            co_await WaitFrame();
            if (!self)
                co_return;
        }
    } while (loop);
    animRoutine = {};
}

Sequence CharacterPortrait::PlayAnim(std::vector<AnimFrame> frames) {
    Ref<CharacterPortrait> self(this);
    // Clears the previous emotion's face and overlay, which would otherwise lie over the new body
    // frames. The old body stays until a frame brings its own.
    SetLayer(face, empty);
    SetLayer(overlay, empty);
    for (const AnimFrame& frame : frames) {
        // A frame without a body still plays its sound, shakes and takes its time, so it can
        // prolong a pose: one body frame and one such frame hold the picture for 14 / 60 s.
        if (!frame.sprite.Empty()) {
            SetLayer(baseImage, frame.sprite);
            SetLayer(overlay, frame.overlay);
        }
        if (!IsBlankText(frame.sfx))
            if (SFXHandler* sounds = SFXHandler::instance.Get())
                sounds->PlaySFX(frame.sfx, false);
        if (frame.shake)
            ShakeScreenOnce();
        co_await WaitSeconds(FrameSeconds());
        if (!self)
            co_return;
    }
    if (frames.empty()) {
        co_await WaitFrame();
        if (!self)
            co_return;
    }
    animRoutine = {};
}

// --- fading and leaving -------------------------------------------------------------------------

void CharacterPortrait::SetAlpha(float alpha) {
    // Looks the group up again when the handle is empty, so the alpha can be set before OnCreate
    // has filled it.
    if (!cGroup)
        cGroup.Reset(GetObject()->GetComponent<AlphaGroup>());
    if (AlphaGroup* group = cGroup.Get())
        group->SetAlpha(alpha);
}

float CharacterPortrait::GetAlpha() {
    if (!cGroup)
        cGroup.Reset(GetObject()->GetComponent<AlphaGroup>());
    const AlphaGroup* group = cGroup.Get();
    // Without a group nothing dims the layers, so the portrait counts as opaque.
    return group ? group->Alpha() : 1.0f;
}

// Nothing in this class switches these objects on again, so a later fade up from 0 brings back the
// body alone.
void CharacterPortrait::DeactivateLayers() {
    if (Image* image = face.Get())
        image->GetObject()->SetActive(false);
    if (Image* image = overlay.Get())
        image->GetObject()->SetActive(false);
}

// Starts from the present alpha, whatever it is. From 1 to 0 at speed 10 with frames of 1 / 60 s
// each step is about 0.167, and the sixth lands on 0.
Sequence CharacterPortrait::FadeCharacter(float target_alpha, float fade_speed) {
    Ref<CharacterPortrait> self(this);
    if (target_alpha == 0)
        DeactivateLayers();
    float a = GetAlpha();
    if (fade_speed <= 0)
        a = target_alpha;
    while (a != target_alpha && self) {
        const float step = fade_speed * FrameDuration();
        const float remaining = target_alpha - a;
        // The last step is set to the target exactly. That prevents overshooting and lets the
        // loop's test for inequality end.
        if (std::fabs(remaining) <= step + STEP_SLACK)
            a = target_alpha;
        else
            a += remaining > 0 ? step : -step;
        SetAlpha(a);
        co_await WaitFrame();
    }
    // Also covers the cases in which the loop never ran: a speed of 0 or less, or an alpha already
    // at the target.
    if (self)
        SetAlpha(target_alpha);
}

// Clears the handler only while it still points at this portrait, so a character shown since then
// is not forgotten by mistake.
void CharacterPortrait::ReleaseFromHandler() {
    PortraitHandler* handler = PortraitHandler::instance.Get();
    if (handler && handler->currentChar.Get() == this) {
        handler->currentCharName = "";
        handler->currentChar.Reset();
    }
}

Sequence CharacterPortrait::UnloadCharacter() {
    Ref<CharacterPortrait> self(this);
    // Released before the fade, so the handler can take a new character while this one is still
    // disappearing.
    ReleaseFromHandler();
    co_await FadeCharacter(0, UNLOAD_SPEED);
    // The object may have been destroyed by someone else during the fade.
    if (self && !GetObject()->IsDestroyed())
        Object::Destroy(GetObject());
}

void CharacterPortrait::DestroyCharacter() {
    ReleaseFromHandler();
    Object::Destroy(GetObject());
}

Sequence CharacterPortrait::CollapseCharacter(std::string sfx_name) {
    Ref<CharacterPortrait> self(this);
    // The fall starts from full alpha, whatever the portrait had. At 60 frames a second each frame
    // takes 0.05, so it lasts 20 frames.
    float a = 1;
    float v = 0;
    do {
        const float dt = FrameDuration();
        const float fade = FALL_FADE_SPEED * dt;
        a = a <= fade + STEP_SLACK ? 0.0f : a - fade;
        SetAlpha(a);
        // Speed grows before it is applied, so the first frame already moves. Over those 20 frames
        // the portrait drops about 5.8 units.
        v += FALL_SPEED * dt;
        if (Object* t = trans.Get()) {
            Vec3 position = t->WorldPosition();
            position.y -= v * dt;
            t->SetWorldPosition(position);
        }
        co_await WaitFrame();
        if (!self)
            co_return;
    } while (a > 0);
    ShakeScreenOnce();
    if (!IsBlankText(sfx_name))
        SFXHandler::YarnPlaySFX(sfx_name, false);
    co_await WaitSeconds(1.0);
}

CORVANE_COMPONENT(CharacterPortrait);

} // namespace corvane::game
