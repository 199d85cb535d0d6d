#pragma once
// A post-processing volume: an authored look (LookProfile) and a blend weight from 0 (no
// effect) to 1 (the full look). Every running volume of weight above 0 is applied to the whole
// drawn frame, in the order the volumes were made; the code that owns a mood only moves the
// weight. The wave of a distortion runs on the scene's clock. Lives as long as its object.

#include "engine/core/Component.h"
#include "engine/effects/LookProfile.h"

namespace corvane {

class DrawList;
class FieldVisitor;

class PostProcessVolume : public Component {
public:
    /// Authored: the look at full weight.
    LookProfile profile;
    /// Authored: 0..1 (clamped when drawn).
    float weight = 0;

    void Fields(FieldVisitor& f) override;

    /// Adds the looks of every running volume of weight above 0 to `list`.
    static void RecordLooks(DrawList& list);

protected:
    void OnCreate() override;
};

} // namespace corvane
