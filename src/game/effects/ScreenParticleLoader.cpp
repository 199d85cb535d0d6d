/*
 * Keeps a map from effect name to the object built for it, and creates or destroys those objects
 * on script command. An entry counts as running only while its object is alive, so an effect
 * destroyed from elsewhere can be played again without a Stop. Play stores the entry last, after
 * the template is built and its emitters are started, so a template that fails to build leaves the
 * map as it was.
 */
#include "game/effects/ScreenParticleLoader.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Scene.h"
#include "engine/core/Template.h"
#include "engine/effects/ParticleEmitter.h"
#include "engine/runtime/Engine.h"
#include "engine/services/ContentError.h"
#include "engine/services/Log.h"
#include "engine/services/ResourcePath.h"
#include "game/GameEvents.h"
#include "game/dialogue/Axiom.h"
#include "game/dialogue/ScriptBindings.h"

namespace corvane::game {

void ScreenParticleLoader::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("particleList", particleList);
}

void ScreenParticleLoader::OnCreate() {
    instance = this;
    trans = GetObject();
}

bool ScreenParticleLoader::IsPlaying(const std::string& p_name) const {
    auto found = particleInst.find(p_name);
    return found != particleInst.end() && found->second && !found->second->IsDestroyed();
}

void ScreenParticleLoader::Play(const std::string& p_name) {
    if (IsPlaying(p_name))
        return;
    const ParticleData* data = nullptr;
    for (const ParticleData& entry : particleList)
        if (entry.name == p_name) {
            data = &entry;
            break;
        }
    if (!data) {
        // The name is part of the key, so each unknown name gets its own message and not just the
        // first one met.
        Log::Once("particle-unknown:" + p_name, "no particle effect named \"" + p_name +
                                                    "\" in the particle list; nothing plays");
        return;
    }
    Engine* engine = Engine::Instance();
    Object* parent = trans.Get();
    if (!engine || !parent)
        return;
    Object* effect = nullptr;
    try {
        effect = engine->InstantiateTemplate(Axiom::ParseResourcePath(data->templatePath), parent);
    } catch (const ContentError& error) {
        // The error goes on with the same file and place, but its detail gains the script's name
        // and the template path, which shows the list entry that failed.
        throw ContentError(error.file, error.place,
                           "particle effect \"" + p_name + "\" (template path \"" +
                               data->templatePath + "\"): " + error.detail);
    }
    for (ParticleEmitter* emitter : effect->GetComponentsInChildren<ParticleEmitter>(true))
        emitter->Play();
    particleInst[p_name] = effect;
    GameEvents::Emit("particles", {{"name", p_name}, {"action", "play"}});
}

void ScreenParticleLoader::Stop(const std::string& p_name) {
    auto found = particleInst.find(p_name);
    if (found == particleInst.end())
        return;
    // The object is taken out before the erase, which invalidates `found`. An entry whose object
    // is already gone is dropped here without an event.
    Object* effect = found->second.Get();
    particleInst.erase(found);
    if (!effect || effect->IsDestroyed())
        return;
    Object::DestroyImmediate(effect);
    GameEvents::Emit("particles", {{"name", p_name}, {"action", "stop"}});
}

void ScreenParticleLoader::StopAll() {
    // Stop erases from the map, so looping over the map itself would step on from an erased entry;
    // the names are copied first.
    std::vector<std::string> names;
    names.reserve(particleInst.size());
    for (const auto& [name, effect] : particleInst)
        names.push_back(name);
    for (const std::string& name : names)
        Stop(name);
}

void ScreenParticleLoader::YarnPlayParticle(std::string p_name) {
    if (ScreenParticleLoader* loader = instance.Get())
        loader->Play(p_name);
}

void ScreenParticleLoader::YarnStopParticle(std::string p_name) {
    if (ScreenParticleLoader* loader = instance.Get())
        loader->Stop(p_name);
}

void ScreenParticleLoader::YarnStopAllParticles() {
    if (ScreenParticleLoader* loader = instance.Get())
        loader->StopAll();
}

CORVANE_COMPONENT(ScreenParticleLoader);
CORVANE_SCRIPT_COMMAND("PlayParticle", ScreenParticleLoader::YarnPlayParticle);
CORVANE_SCRIPT_COMMAND("StopParticle", ScreenParticleLoader::YarnStopParticle);
CORVANE_SCRIPT_COMMAND("StopAllParticles", ScreenParticleLoader::YarnStopAllParticles);

} // namespace corvane::game
