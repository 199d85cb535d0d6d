/*
 * Finds characters in the authored list and loads, checks and caches their portrait templates.
 * GetCharTemplate first resolves the character, then looks in the cache, and on a miss
 * LoadPortraitTemplate reads the document and builds it once as a test.
 * PortraitTemplate::Instantiate later builds real portraits from that same document. Templates are
 * shared, so one a caller still holds outlives a cleared cache.
 */
#include "game/stage/CharacterLibrary.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Object.h"
#include "engine/core/Strings.h"
#include "engine/core/Template.h"
#include "engine/runtime/Engine.h"
#include "engine/services/ContentError.h"
#include "engine/services/Log.h"
#include "game/GameEvents.h"
#include "game/dialogue/Axiom.h"
#include "game/dialogue/ScriptBindings.h"
#include "game/stage/CharacterPortrait.h"

#include <algorithm>
#include <cctype>

namespace corvane::game {

namespace {

// Templates inside a portrait template come from the same content root.
TemplateResolver ContentResolver(Engine& engine) {
    // Captures the engine by reference, so the resolver must not outlive it.
    return [&engine](const std::string& path) {
        const ContentRoot& root = engine.Content();
        return IncludedTemplate{engine.LoadTemplate(path),
                                root.DisplayName(root.Resolve(ResourceKind::Template, path))};
    };
}

// The word a first-name lookup compares: the text before the first blank, trimmed, lower-cased.
std::string FirstWord(std::string_view name) {
    // Without a blank, find gives npos and substr keeps the whole text. "Alder Penwick" and
    // "ALDER" both become "alder".
    return ToLowerText(Trim(name.substr(0, name.find(' '))));
}

} // namespace

bool IsBlankText(std::string_view text) {
    return Trim(text).empty();
}

CharacterPortrait* PortraitTemplate::Instantiate(Object* parent) const {
    Engine* engine = Engine::Instance();
    Scene* scene = parent ? parent->GetScene() : nullptr;
    // Without a parent that is in a scene there is nowhere to build, so the result is null.
    if (!engine || !scene)
        return nullptr;
    Object* made = corvane::Instantiate(*scene, *doc, file, parent, ContentResolver(*engine));
    return made->GetComponent<CharacterPortrait>();
}

void CharacterLibrary::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("characterList", characterList);
}

void CharacterLibrary::OnCreate() {
    instance = this;
}

const CharacterData* CharacterLibrary::GetCharacter(const std::string& char_name) const {
    // A blank name is an ordinary "nobody" and is not logged.
    if (IsBlankText(char_name))
        return nullptr;
    const std::string wanted = ToLowerText(char_name);
    for (const CharacterData& character : characterList) {
        if (character.name.empty())
            continue;
        if (ToLowerText(character.name) == wanted)
            return &character;
    }
    // The lower-cased name is the log key, so spellings that differ only in case share one
    // message.
    Log::Once("character unknown: " + wanted,
              "no character named \"" + char_name + "\" in the character library");
    return nullptr;
}

std::string CharacterLibrary::GetFullName(const std::string& first_name) const {
    if (IsBlankText(first_name))
        return "";
    // Unlike GetCharacter, a miss here is not logged. Just the first words are compared, so when
    // two characters share one, the earlier entry is returned.
    const std::string wanted = FirstWord(first_name);
    for (const CharacterData& character : characterList)
        if (FirstWord(character.name) == wanted)
            return character.name;
    return "";
}

std::shared_ptr<const PortraitTemplate>
CharacterLibrary::GetCharTemplate(const std::string& char_name) {
    // Resolving the character first keeps unknown names out of the cache.
    const CharacterData* character = GetCharacter(char_name);
    if (!character)
        return nullptr;
    const std::string key = ToLowerText(char_name);
    auto cached = charCache.find(key);
    // The test is for the key, not for a non-null value: a stored null is a known failure and is
    // returned without another load.
    if (cached == charCache.end())
        cached = charCache.emplace(key, LoadPortraitTemplate(*character)).first;
    return cached->second;
}

std::shared_ptr<const PortraitTemplate>
CharacterLibrary::LoadPortraitTemplate(const CharacterData& character) const {
    const std::string path = Axiom::ParseResourcePath(character.template_);
    const std::string failure =
        "the portrait template of \"" + character.name + "\" (" + path + ")";
    Engine* engine = Engine::Instance();
    // The caller caches this null like any failed load, so the character is tried again only after
    // the cache is cleared.
    if (!engine) {
        Log::Once("portrait template without content: " + character.name,
                  failure + " cannot be loaded: no content is open");
        return nullptr;
    }
    // Reading, the trial build and the root check below share one handler, so each ContentError
    // ends as one reported fault and a null result. Other exception types pass through to the
    // caller.
    try {
        auto loaded = std::make_shared<PortraitTemplate>();
        const ContentRoot& root = engine->Content();
        loaded->resourcePath = path;
        loaded->doc = engine->LoadTemplate(path);
        loaded->file = root.DisplayName(root.Resolve(ResourceKind::Template, path));
        // Built once here, off-scene, so that a faulty template is reported when it is first
        // asked for and never half-built on the stage.
        std::unique_ptr<Object> check =
            BuildTemplate(*loaded->doc, loaded->file, ContentResolver(*engine));
        // Instantiate returns the component found on the root, so a template lacking it there is
        // refused now instead of giving callers a null portrait later.
        if (!check->GetComponent<CharacterPortrait>())
            throw ContentError(loaded->file, "",
                               "a portrait template needs a CharacterPortrait on its root");
        return loaded;
    } catch (const ContentError& e) {
        GameEvents::ContentFault(
            "portrait template failed: " + character.name,
            failure + " does not load, so the character shows no portrait: " + e.what());
        return nullptr;
    }
}

void CharacterLibrary::ClearCache() {
    if (Engine* engine = Engine::Instance())
        engine->Resources().ReleaseUnused();
    charCache.clear();
}

Sequence CharacterLibrary::YarnClearCache() {
    if (CharacterLibrary* library = instance.Get())
        library->ClearCache();
    // The frame is waited even when there is no library, so the script's timing stays the same.
    co_await WaitFrame();
}

CORVANE_COMPONENT(CharacterLibrary);

CORVANE_SCRIPT_COMMAND("ClearCache", CharacterLibrary::YarnClearCache);

} // namespace corvane::game
