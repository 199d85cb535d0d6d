#pragma once
// How the full-screen story cards (the title card, the character intro) wait for the player:
// they go on when the "Progress" key was pressed this frame while no blocking GUI holds the
// dialogue, or, while the dialogue box autoplays, by themselves after a delay.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"

namespace corvane::game {

/// True when "Progress" was pressed in this frame and the dialogue's progress block is 0.
bool CardContinuePressed();
/// True while the dialogue box autoplays (or the automated playthrough runs).
bool CardAutoPlaying();
/// Waits for the player. When autoplay is on at the start: frame by frame until the dialogue
/// box's autoplay delay plus `extraDelay` seconds have passed or the player continues. Otherwise
/// until autoplay is turned on or the player continues. The first test is made in the frame it
/// is started in. Ends as well once `card` is gone, so a card destroyed under it holds nobody.
Sequence WaitForCardContinue(float extraDelay, Ref<Component> card);

} // namespace corvane::game
