/*
 * Requests the authored banks from the engine's audio side in list order when the component is
 * created; without an engine instance it does nothing and reports no error.
 */
#include "engine/audio/AudioBankLoader.h"

#include "engine/audio/AudioEngine.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/runtime/Engine.h"

namespace corvane {

void AudioBankLoader::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("banks", banks);
}

void AudioBankLoader::OnCreate() {
    Engine* engine = Engine::Instance();
    if (!engine)
        return;
    for (const std::string& bank : banks)
        engine->Audio().LoadBank(bank);
}

CORVANE_COMPONENT(AudioBankLoader);

} // namespace corvane
