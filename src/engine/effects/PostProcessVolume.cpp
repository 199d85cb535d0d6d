/*
 * Keeps one list of volumes for the whole program and turns it into looks for a frame. A volume
 * joins the list when it is created, and RecordLooks later passes on those that are running and
 * have weight.
 */
#include "engine/effects/PostProcessVolume.h"

#include "engine/backend/DrawList.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"

#include <vector>

namespace corvane {

void LookProfile::Fields(FieldVisitor& f) {
    f("saturation", saturation);
    f("contrast", contrast);
    f("brightness", brightness);
    f("tint", tint);
    f("vignette", vignette);
    f("vignetteColour", vignetteColour);
    f("waveAmplitude", waveAmplitude);
    f("waveLength", waveLength);
    f("waveSpeed", waveSpeed);
}

namespace {

std::vector<Ref<PostProcessVolume>>& Volumes() {
    static std::vector<Ref<PostProcessVolume>> volumes;
    return volumes;
}

} // namespace

void PostProcessVolume::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("profile", profile);
    f("weight", weight);
}

void PostProcessVolume::OnCreate() {
    // Entries of destroyed volumes are cleared out here; until then RecordLooks skips them.
    std::erase_if(Volumes(), [](const Ref<PostProcessVolume>& v) { return !v.Get(); });
    Volumes().emplace_back(this);
}

void PostProcessVolume::RecordLooks(DrawList& list) {
    for (const Ref<PostProcessVolume>& ref : Volumes()) {
        const PostProcessVolume* v = ref.Get();
        if (!v || !v->IsRunning() || v->weight <= 0)
            continue;
        const Scene* scene = v->GetScene();
        // A volume without a scene gets time 0, so its wave stands still.
        list.AddLook({v->profile, v->weight, scene ? scene->Time() : 0.0});
    }
}

CORVANE_COMPONENT(PostProcessVolume);

} // namespace corvane
