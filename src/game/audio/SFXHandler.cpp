/*
 * Turns sound names into clips and clips into players. OnCreate appends the library to the
 * authored list; PlaySFX then resolves a name through GetSFX, takes an idle player from the pool
 * or has MakePlayer build one, and loads the clip into it. Loops are also entered in
 * allLoopingSFX, which is what the stop methods search. Both lists hold Refs, so players may
 * vanish without being taken out, and readers check for that.
 */
#include "game/audio/SFXHandler.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Object.h"
#include "engine/runtime/Engine.h"
#include "engine/services/ContentError.h"
#include "engine/services/Log.h"
#include "engine/services/ResourcePath.h"
#include "game/audio/SFXInstance.h"
#include "game/dialogue/ScriptBindings.h"

#include <memory>

namespace corvane::game {

namespace {

// Mirrors the root object of the library file, so that the field visitor can read the list as it
// reads authored components.
struct SoundLibraryFile {
    std::vector<SoundEntry> sounds;
    void Fields(FieldVisitor& f) { f("sounds", sounds); }
};

} // namespace

void SoundEntry::Fields(FieldVisitor& f) {
    f("key", key);
    f("value", value);
    f("volume", volume);
}

void SFXHandler::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("sfxTemplate", sfxTemplate);
    f("sfxList", sfxList);
    f("soundLibrary", soundLibrary);
}

void SFXHandler::OnCreate() {
    instance = this;
    ReadLibrary();
}

void SFXHandler::OnStart() {
    // Players made before this has run go under the handler's own object, as listener is still
    // empty.
    if (auto* found = GetObject()->GetComponentInChildren<AudioListener>(true))
        listener.Reset(found->GetObject());
}

// Entries are appended one by one behind the authored ones, so an authored entry hides a library
// entry of the same name. An error in one entry throws and ends the reading there.
void SFXHandler::ReadLibrary() {
    Engine* engine = Engine::Instance();
    if (soundLibrary.empty() || !engine)
        return;
    const ContentRoot& content = engine->Content();
    const std::string file =
        content.DisplayName(content.Resolve(ResourceKind::Template, soundLibrary));
    std::shared_ptr<const nlohmann::json> doc = engine->LoadTemplate(soundLibrary);
    if (!doc->is_object())
        throw ContentError(file, "", "a sound library is an object with a \"sounds\" list");

    SoundLibraryFile library;
    FieldVisitor visitor(*doc, file, "", nullptr, nullptr);
    library.Fields(visitor);
    visitor.Finish();

    for (size_t i = 0; i < library.sounds.size(); ++i) {
        const SoundEntry& entry = library.sounds[i];
        // The place counts from 0, so a bad volume in the third entry is reported at
        // "/sounds/2/volume".
        const std::string place = "/sounds/" + std::to_string(i);
        if (entry.key.empty())
            throw ContentError(file, place + "/key", "a sound needs a name");
        if (entry.volume < 0 || entry.volume > 1)
            throw ContentError(file, place + "/volume", "a sound's volume lies between 0 and 1");
        try {
            // Only the path's form is checked here; a clip not made yet is said when played.
            content.Exists(ResourceKind::Audio, corvane::ParseResourcePath(entry.value));
        } catch (const ContentError& e) {
            // Thrown again to replace the place of the inner error with the library file and the
            // entry at fault.
            throw ContentError(file, place + "/value", e.detail);
        }
        sfxList.push_back(entry);
    }
}

// The three failures that are logged use different key prefixes, so one name can report each of
// them once. A missing engine gives no clip and no message.
std::optional<AudioClip> SFXHandler::GetSFX(const std::string& sfx_name) {
    const SoundEntry* entry = nullptr;
    for (const SoundEntry& candidate : sfxList) {
        if (candidate.key == sfx_name) {
            entry = &candidate;
            break;
        }
    }
    if (!entry) {
        Log::Once("sound unknown: " + sfx_name,
                  "no sound named \"" + sfx_name + "\" in the sound library; it plays nothing");
        return std::nullopt;
    }
    Engine* engine = Engine::Instance();
    if (!engine)
        return std::nullopt;
    const std::string path = corvane::ParseResourcePath(entry->value);
    try {
        const ContentRoot& content = engine->Content();
        if (!content.Exists(ResourceKind::Audio, path)) {
            Log::Once("sound missing: " + sfx_name,
                      "the sound \"" + sfx_name + "\" has no clip file yet (" + path + ")");
            return std::nullopt;
        }
        return AudioClip{sfx_name, path, content.Resolve(ResourceKind::Audio, path).string(),
                         entry->volume};
    } catch (const ContentError& e) {
        Log::Once("sound refused: " + sfx_name,
                  "the sound \"" + sfx_name + "\" cannot be loaded: " + e.what());
        return std::nullopt;
    }
}

SFXInstance* SFXHandler::MakePlayer() {
    Object* parent = listener.Get();
    // The Ref can still yield an object that is already marked destroyed, and a player made under
    // it would go with it.
    if (!parent || parent->IsDestroyed())
        parent = GetObject();
    Engine* engine = Engine::Instance();
    if (sfxTemplate.empty() || !engine) {
        Object* made = parent->AdoptChild(std::make_unique<Object>("SFX Player"));
        made->AddComponent<AudioSource>();
        return made->AddComponent<SFXInstance>();
    }
    Object* made = engine->InstantiateTemplate(sfxTemplate, parent);
    // Drops any offset authored in the template, so the player sits exactly at its parent.
    made->localPosition = {};
    SFXInstance* player = made->GetComponent<SFXInstance>();
    if (!player || !made->GetComponent<AudioSource>()) {
        // The unusable object is removed before the throw, or it would stay behind under the
        // listener.
        Object::DestroyImmediate(made);
        const ContentRoot& content = engine->Content();
        throw ContentError(
            content.DisplayName(content.Resolve(ResourceKind::Template, sfxTemplate)), "",
            "a sound player needs an AudioSource and an SFXInstance on its root");
    }
    return player;
}

void SFXHandler::PlaySFX(const std::optional<AudioClip>& clip, bool looping) {
    if (!clip)
        return;
    SFXInstance* player = nullptr;
    // A loop gets a player of its own, because stopping the loop destroys the player's object.
    if (!looping) {
        for (const Ref<SFXInstance>& candidate : sfxPool) {
            SFXInstance* p = candidate.Get();
            // Pool entries are never removed, so the search has to pass over empty Refs and
            // objects marked destroyed as well as busy players.
            if (p && !p->GetObject()->IsDestroyed() && !p->playing) {
                player = p;
                break;
            }
        }
    }
    if (!player) {
        player = MakePlayer();
        // Loop players join the pool too, which lets IsPlaying find them.
        sfxPool.emplace_back(player);
    }
    player->LoadClip(*clip, looping);
    if (looping)
        allLoopingSFX.emplace_back(player);
}

void SFXHandler::PlaySFX(const std::string& sfx_name, bool looping) {
    PlaySFX(GetSFX(sfx_name), looping);
}

// Compares the clip loaded in the player's source, whether or not it is sounding. Clips match by
// file, so two names that resolve to one file count as the same sound here.
bool SFXHandler::Holds(const SFXInstance* player, const AudioClip& clip) {
    if (!player || player->GetObject()->IsDestroyed())
        return false;
    const AudioSource* source = player->audioSource.Get();
    return source && source->clip && source->clip->SameClip(clip);
}

void SFXHandler::StopLoopingSFX(const std::optional<AudioClip>& clip) {
    if (!clip)
        return;
    for (auto it = allLoopingSFX.begin(); it != allLoopingSFX.end(); ++it) {
        SFXInstance* player = it->Get();
        if (!Holds(player, *clip))
            continue;
        // The entry goes first and the loop is left by the return below, since erasing makes the
        // iterator invalid; the player pointer was copied out before.
        allLoopingSFX.erase(it);
        // Stopping the source silences the loop now, whenever Destroy takes the object down.
        player->audioSource->Stop();
        Object::Destroy(player->GetObject());
        return;
    }
}

// The name is resolved as for playing, so an unknown name or a missing clip file is logged once
// and stops nothing.
void SFXHandler::StopLoopingSFX(const std::string& sfx_name) {
    StopLoopingSFX(GetSFX(sfx_name));
}

void SFXHandler::StopAllLoopingSFX() {
    for (const Ref<SFXInstance>& entry : allLoopingSFX) {
        SFXInstance* player = entry.Get();
        if (!player)
            continue;
        if (AudioSource* source = player->audioSource.Get())
            source->Stop();
        Object::Destroy(player->GetObject());
    }
    // Cleared after the walk rather than entry by entry, which also drops the Refs whose players
    // were already gone.
    allLoopingSFX.clear();
}

bool SFXHandler::IsPlaying(const std::string& sfx_name) {
    const std::optional<AudioClip> clip = GetSFX(sfx_name);
    if (!clip)
        return false;
    // The whole pool is searched, so a one-shot that has finished still counts until its player
    // loads another clip.
    for (const Ref<SFXInstance>& entry : sfxPool)
        if (Holds(entry.Get(), *clip))
            return true;
    return false;
}

void SFXHandler::YarnPlaySFX(std::string sfx_name, bool loop) {
    if (SFXHandler* handler = instance.Get())
        handler->PlaySFX(sfx_name, loop);
}

void SFXHandler::YarnStopSFX(std::string sfx_name) {
    if (SFXHandler* handler = instance.Get())
        handler->StopLoopingSFX(sfx_name);
}

void SFXHandler::YarnStopAllSFX() {
    if (SFXHandler* handler = instance.Get())
        handler->StopAllLoopingSFX();
}

// Without a handler the script gets false.
bool SFXHandler::IsPlayingSFX(std::string sfx_name) {
    SFXHandler* handler = instance.Get();
    return handler && handler->IsPlaying(sfx_name);
}

CORVANE_COMPONENT(SFXHandler);

CORVANE_SCRIPT_COMMAND("PlaySFX", SFXHandler::YarnPlaySFX, "false");
CORVANE_SCRIPT_COMMAND("StopSFX", SFXHandler::YarnStopSFX);
CORVANE_SCRIPT_COMMAND("StopAllSFX", SFXHandler::YarnStopAllSFX);
CORVANE_SCRIPT_FUNCTION("isPlayingSFX", SFXHandler::IsPlayingSFX);

} // namespace corvane::game
