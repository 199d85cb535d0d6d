#pragma once
// Two portraits side by side that appear as one character: the duo's template holds both member
// portraits, each with its own emotions, blinking and talking, under the duo's alpha group. One
// member, the target, speaks at a time ("SetDuoTarget"); every emotion and talking operation of
// the duo goes to it, while fades act on the duo's group and so on both. The duo itself never
// runs an idle routine and never has an emotion of its own. A duo lives as long as any portrait.

#include "game/stage/CharacterPortrait.h"

namespace corvane::game {

class CharacterDuo : public CharacterPortrait {
public:
    /// The duo made most recently; reads none once it is destroyed.
    static inline Ref<CharacterDuo> currentDuo;

    // DUO PARAMS (authored).
    Ref<CharacterPortrait> first;
    Ref<CharacterPortrait> second;
    /// True when `first` is the one who speaks.
    bool targetIsFirst = true;

    void Fields(FieldVisitor& f) override;

    CharacterPortrait* GetTarget() const { return targetIsFirst ? first.Get() : second.Get(); }
    CharacterPortrait* GetPartner() const { return targetIsFirst ? second.Get() : first.Get(); }

    bool PrepareEmotion(const std::string& emotion) override;
    /// Shows a partner that has never had an emotion in its first one, then enters `emotion` on
    /// the target.
    Sequence SetEmotion(std::string emotion) override;
    void LoadEmotion(const std::string& emotion) override;
    /// Only the target moves its mouth: starting its talking stops the partner's.
    void SetTalking(bool enable) override;
    /// Fading to 0 turns off both members' face and overlay layers first.
    Sequence FadeCharacter(float target_alpha, float fade_speed) override;

    /// "SetDuoTarget": which member of the current duo speaks; nothing without a duo.
    static void YarnSetDuoTarget(bool target_is_first);

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnEnable() override;
};

} // namespace corvane::game
