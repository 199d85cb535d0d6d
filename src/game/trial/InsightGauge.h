#pragma once
// The insight gauge (the "Insight" element): a bar of the insight gathered during a scene,
// filled in steps by "AddToInsight". Its points and maximum live in the game record
// (`insight`, `insightMax`), but the element is not rebuilt by a restore. Each fill is
// reported as a "meter" event. Lives from "LoadInsightGauge" until Hide().

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"
#include "game/gui/GUIObject.h"

namespace corvane::game {

class GUIBar;

class InsightGauge : public Component, public GUIObject {
public:
    /// The loaded gauge; a destroyed one reads as none.
    static inline Ref<InsightGauge> instance;

    /// Authored.
    Ref<GUIBar> progressBar;

    void Fields(FieldVisitor& f) override;

    /// Waits one frame; the bar keeps the template's fill.
    Sequence Show() override;
    /// Waits one frame, then destroys the gauge.
    Sequence Hide() override;

    /// "AddToInsight": as "AddToPsych" for the gauge, with "Insight Fill". Without a gauge on
    /// screen (a restored game has none) the points count and nothing shows.
    static Sequence AddToInsight(int value);
    /// "UnloadInsight": hides the gauge and waits for it; without one (a restored game has
    /// none) it only notes that in the log.
    static Sequence UnloadInsight();

    /// The live gauge, or nullptr.
    static InsightGauge* Live();

protected:
    void OnCreate() override;
};

} // namespace corvane::game
