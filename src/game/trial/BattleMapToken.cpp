/*
 * Changes how a token looks through the single Image found in OnCreate: SetTokenType swaps its
 * sprite and BlinkRoutine its colour, so the two never disturb each other. A token without an
 * image ignores both.
 */
#include "game/trial/BattleMapToken.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Object.h"
#include "engine/gui/Image.h"
#include "game/TextCase.h"

namespace corvane::game {

CORVANE_COMPONENT(BattleMapToken);

void BattleMapToken::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("killerIcon", killerIcon);
    f("victimIcon", victimIcon);
    f("witnessIcon", witnessIcon);
    f("rectTrans", rectTrans);
}

void BattleMapToken::OnCreate() {
    if (!imageModule)
        imageModule.Reset(GetObject()->GetComponent<Image>());
}

void BattleMapToken::SetTokenType(const std::string& token_type) {
    Image* image = imageModule.Get();
    if (!image)
        return;
    const std::string type = ToLowerText(token_type);
    if (type == "killer")
        image->SetSprite(killerIcon);
    else if (type == "victim")
        image->SetSprite(victimIcon);
    else if (type == "witness")
        image->SetSprite(witnessIcon);
}

// Each call starts another endless loop on the same image, so call it once per token.
void BattleMapToken::Blink() {
    StartSequence(BlinkRoutine());
}

Sequence BattleMapToken::BlinkRoutine() {
    const WaitSeconds wait(BLINK_RATE);
    while (true) {
        co_await wait;
        // The image is looked up again after every wait, since it may have gone in the meantime.
        if (Image* image = imageModule.Get())
            image->SetColour(Colour{0, 0, 0, 0});
        co_await wait;
        // White also replaces any tint the template gave the image.
        if (Image* image = imageModule.Get())
            image->SetColour(Colour::White());
    }
}

} // namespace corvane::game
