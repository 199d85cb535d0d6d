#pragma once
// The authored table of characters and the cache of their portrait templates. Scripts, lines and
// locations name characters by their full name or by its first word; both lookups ignore letter
// case. A portrait template is read from its resource path the first time any caller asks for it
// and kept until "ClearCache", so making a portrait never reads a file again; callers build their
// own portrait from the cached template. One lives in the scene, as long as the scene.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"
#include "game/TextCase.h"
#include "game/stage/CharacterData.h"

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {
class Object;
}

namespace corvane::game {

class CharacterPortrait;

/// A portrait template as the library keeps it: the parsed template text, checked once to build
/// into an object tree whose root holds a CharacterPortrait.
struct PortraitTemplate {
    std::shared_ptr<const nlohmann::json> doc;
    /// How errors name the file (relative to the content root).
    std::string file;
    std::string resourcePath;

    /// Builds a new portrait from the template as the last child of `parent`; its created and
    /// enabled hooks have run on return. Throws ContentError when an included template no longer
    /// loads (the template itself was checked when it was cached).
    CharacterPortrait* Instantiate(Object* parent) const;
};

class CharacterLibrary : public Component {
public:
    static inline Ref<CharacterLibrary> instance;

    /// Authored; the first entry of a name wins.
    std::vector<CharacterData> characterList;
    /// Lower-cased character name to its template; a template that did not load is kept as null
    /// so that it is reported and tried only once until "ClearCache".
    std::map<std::string, std::shared_ptr<const PortraitTemplate>> charCache;

    void Fields(FieldVisitor& f) override;

    /// The first character whose name equals `char_name`, ignoring letter case; nullptr for an
    /// empty or blank name and for a name the list lacks (said once on the log, with the name).
    const CharacterData* GetCharacter(const std::string& char_name) const;
    /// The full name of the first character whose first word equals the first word of
    /// `first_name`, ignoring letter case ("alder" and "Alder Anything" both give "Alder
    /// Penwick"); "" for an empty or blank text and when no character matches.
    std::string GetFullName(const std::string& first_name) const;
    /// The cached portrait template of the character, loading it on the first request; nullptr
    /// when the library lacks the character or its template does not load (reported once).
    std::shared_ptr<const PortraitTemplate> GetCharTemplate(const std::string& char_name);

    /// Releases the loaded resources nothing uses any more, then empties the template cache.
    void ClearCache();

    /// "ClearCache": clears the cache and holds the script for one frame.
    static Sequence YarnClearCache();

protected:
    void OnCreate() override;

private:
    std::shared_ptr<const PortraitTemplate>
    LoadPortraitTemplate(const CharacterData& character) const;
};

/// True for an empty text or one made only of white space.
bool IsBlankText(std::string_view text);

} // namespace corvane::game
