#pragma once
// The authored list of episodes. An episode's number is its index in the list; index 0 is the
// debug episode. The list is read from a library file of the content root when the component is
// created, every episode's scripts are compiled into its project (with the script functions the
// game declares, so their calls are checked), and every initial record is brought in line with
// what a new game needs, each correction written to the debug log. One lives in the scene, as
// long as the scene; reloading the scene reads the content again.
//
// The library file is a JSON object:
//
//     { "episodes": [ {
//         "episodeName": "The Locked Study",
//         "characterThumbnail": "Characters/Maid/Thumbnail",
//         "episodeBack": "Backgrounds/Study",
//         "scripts": ["Scripts/Episode1"],          // resource paths of .yarn files
//         "startNode": "Start",                     // becomes initState.currentNode
//         "initState": { "location": "Study", "unlockedClues": ["Letter"] }
//     } ] }
//
// "initState" holds fields of the save text (any subset; the rest keep their initial values).
// Only "episodeName" and "scripts" are required; "startNode" may instead be given as
// initState's "currentNode".

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"
#include "game/stage/EpisodeData.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace corvane {
class ContentRoot;
}

namespace corvane::game {

class EpisodeLibrary : public Component {
public:
    static inline Ref<EpisodeLibrary> instance;

    /// Authored: the library file's resource path.
    AssetPath library{"Libraries/Episodes"};
    /// Whether loading compiles the episodes' scripts (and checks their start nodes). Only a tool
    /// that compiles them itself, to report every error rather than the first, turns it off.
    static inline bool compileScripts = true;
    /// The episodes, indexed by episode number.
    std::vector<EpisodeData> episodes;

    void Fields(FieldVisitor& f) override;

    /// The episode of that number, or nullptr.
    const EpisodeData* GetEpisode(int index) const;

    /// Starts a new game of episode `index`: its initial record becomes the live record, its
    /// project the runner's, and the script starts at the record's start node.
    /// \returns false, with the reason in `error` and nothing changed, when there is no such
    ///          episode or the scene lacks a part the dialogue needs.
    bool StartEpisode(int index, std::string* error = nullptr);

    /// Reads and compiles the library file at `resourcePath` of `root`, then validates it.
    /// \throws ContentError naming the file and the place (JSON pointer, or line and column of a
    ///         script) for a file that is missing or malformed, a script that does not compile,
    ///         or a start node that no script has.
    static std::vector<EpisodeData> Load(const ContentRoot& root, std::string_view resourcePath);

    /// Builds the episodes from a parsed library; `file` names it in errors and corrections.
    /// Script paths resolve against `root`.
    static std::vector<EpisodeData> Parse(const nlohmann::json& doc, const std::string& file,
                                          const ContentRoot& root);

    /// One change that validation made to an initial record.
    struct Correction {
        int episode = 0;
        std::string field;
        std::string was; ///< the value found ("missing" for an absent variable)
        std::string now;
        std::string text; ///< readable, naming the file and the episode's place
    };

    /// Brings every initial record in line: `currentProgram` 1, `episodeNum` its index,
    /// `courtroom` -1 and the number variable "$epSection" 1 (added when missing).
    /// \returns every correction made, in episode order.
    static std::vector<Correction> Validate(std::vector<EpisodeData>& episodes,
                                            const std::string& file = "");

protected:
    void OnCreate() override;
};

} // namespace corvane::game
