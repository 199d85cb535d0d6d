/*
 * Passes emotion and talking calls on to one of two member portraits, while fades run on the duo
 * itself. The receiver is looked up from targetIsFirst at each call, so a change of target affects
 * the next call and not one already running. The script command reaches the duo through
 * currentDuo, which is set on creation.
 */
#include "game/stage/CharacterDuo.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/gui/Image.h"
#include "game/dialogue/ScriptBindings.h"
#include "game/stage/CharacterLibrary.h"

namespace corvane::game {

namespace {

// A missing member, face or overlay is skipped.
void DeactivateFaceAndOverlay(CharacterPortrait* member) {
    if (!member)
        return;
    if (Image* image = member->face.Get())
        image->GetObject()->SetActive(false);
    if (Image* image = member->overlay.Get())
        image->GetObject()->SetActive(false);
}

} // namespace

void CharacterDuo::Fields(FieldVisitor& f) {
    CharacterPortrait::Fields(f);
    f("first", first);
    f("second", second);
    f("targetIsFirst", targetIsFirst);
}

void CharacterDuo::OnCreate() {
    CharacterPortrait::OnCreate();
    currentDuo = this;
}

void CharacterDuo::OnStart() {
    CharacterPortrait::OnStart();
    // Set after the base start, so the flag is true on return whatever that start did with it.
    behaving = true;
}

void CharacterDuo::OnEnable() {
    // Enabling comes before the first run, so the portrait's own start finds the duo behaving
    // and starts no idle routine: the members run theirs.
    behaving = true;
}

bool CharacterDuo::PrepareEmotion(const std::string& emotion) {
    CharacterPortrait* target = GetTarget();
    return target ? target->PrepareEmotion(emotion) : false;
}

void CharacterDuo::LoadEmotion(const std::string& emotion) {
    if (CharacterPortrait* target = GetTarget())
        target->LoadEmotion(emotion);
}

void CharacterDuo::SetTalking(bool enable) {
    if (CharacterPortrait* target = GetTarget())
        target->SetTalking(enable);
    // Stopping leaves the partner alone; starting silences it, which matters when the target was
    // switched while the former one was still talking.
    if (enable)
        if (CharacterPortrait* partner = GetPartner())
            partner->SetTalking(false);
}

Sequence CharacterDuo::SetEmotion(std::string emotion) {
    // The partner gets its look before the target's change is awaited, so it is not left blank
    // meanwhile. The empty test guards the call to front().
    CharacterPortrait* partner = GetPartner();
    if (partner && IsBlankText(partner->currentEmotion.emotion) && !partner->emotions.empty())
        partner->LoadEmotion(partner->emotions.front().emotion);
    if (CharacterPortrait* target = GetTarget())
        co_await target->SetEmotion(emotion);
}

Sequence CharacterDuo::FadeCharacter(float target_alpha, float fade_speed) {
    // Only an exact 0 counts: a fade to 0.2 keeps the layers on.
    if (target_alpha == 0) {
        DeactivateFaceAndOverlay(first.Get());
        DeactivateFaceAndOverlay(second.Get());
    }
    co_await CharacterPortrait::FadeCharacter(target_alpha, fade_speed);
}

void CharacterDuo::YarnSetDuoTarget(bool target_is_first) {
    // Changes the flag alone; neither member's emotion or talking is touched here.
    if (CharacterDuo* duo = currentDuo.Get())
        duo->targetIsFirst = target_is_first;
}

CORVANE_COMPONENT(CharacterDuo);

CORVANE_SCRIPT_COMMAND("SetDuoTarget", CharacterDuo::YarnSetDuoTarget);

} // namespace corvane::game
