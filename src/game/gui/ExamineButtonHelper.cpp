/*
 * Rewrites a rectangle placed in pixels as a pair of anchors with zero offsets.
 */
#include "game/gui/ExamineButtonHelper.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/RectTransform.h"
#include "engine/services/Log.h"

namespace corvane::game {

CORVANE_COMPONENT(ExamineButtonHelper);

void ExamineButtonHelper::Fields(FieldVisitor& f) {
    f("activate", activate);
}

void ExamineButtonHelper::OnValidate() {
    if (activate)
        Resize(Canvas::ScreenSize());
}

void ExamineButtonHelper::Resize(Vec2 screen) {
    // Cleared before the checks, so a failed conversion also uses up the switch and must be asked
    // for again.
    activate = false;
    RectTransform* rect = RectOf(GetObject());
    if (!rect || screen.x <= 0 || screen.y <= 0) {
        Log::Warn("ExamineButtonHelper on \"" + GetObject()->Path() +
                  "\": nothing to resize (no rectangle or no screen size)");
        return;
    }
    const float x = rect->AnchoredPosition().x, y = rect->AnchoredPosition().y;
    const float W = screen.x, H = screen.y;
    const float ax = rect->AnchorMin().x, ay = rect->AnchorMin().y;
    const float w = rect->SizeDelta().x, h = rect->SizeDelta().y;

    // Centre and half-size as fractions of the screen. On a 1920 pixel wide screen, x = 192 with
    // anchor 0.5 gives (192 + 960) / 1920 = 0.6, and a width of 384 gives a half-width of 0.1, so
    // the anchors run from 0.5 to 0.7.
    const float cx = (x + ax * W) / W, cy = (y + ay * H) / H;
    const float hw = w / W * 0.5f, hh = h / H * 0.5f;

    rect->SetAnchors({cx - hw, cy - hh}, {cx + hw, cy + hh});
    rect->SetOffsetMin({0, 0});
    rect->SetOffsetMax({0, 0});
}

} // namespace corvane::game
