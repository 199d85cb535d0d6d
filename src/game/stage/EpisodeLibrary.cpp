/*
 * Reads the authored episode list from JSON, compiles each episode's scripts and starts episodes
 * by index. Parse is strict: the first fault throws a ContentError naming the file and the place
 * in it, so a list is returned whole or not at all. Validate then works on the parsed episodes
 * and, instead of refusing, sets the few record fields that have one right value at an episode's
 * start, returning what it changed for Parse to log. The result stays in `episodes`, and
 * StartEpisode passes an episode's initial record to SaveHandler.
 */
#include "game/stage/EpisodeLibrary.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/runtime/Engine.h"
#include "engine/services/ContentError.h"
#include "engine/services/ContentRoot.h"
#include "engine/services/JsonFile.h"
#include "engine/services/Log.h"
#include "game/dialogue/ScriptBindings.h"
#include "game/stage/LibraryFile.h"
#include "game/state/SaveHandler.h"
#include "script/Compiler.h"

#include <filesystem>
#include <set>

namespace corvane::game {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The field names allowed in "initState", taken from the text of a default record so that no
// second list has to be kept in step with GameState. This relies on ToJson writing a field even at
// its default value; one it left out would be refused. Built once, on the first call.
const std::set<std::string>& SaveTextKeys() {
    static const std::set<std::string> keys = [] {
        std::set<std::string> names;
        const json fresh = json::parse(GameState().ToJson());
        for (auto& [key, value] : fresh.items())
            names.insert(key);
        return names;
    }();
    return keys;
}

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// A script's file under Resources/, refusing paths that would leave it.
fs::path ScriptFile(const ContentRoot& root, const std::string& resourcePath,
                    const std::string& file, const std::string& pointer) {
    // The extension is optional: "Scripts/Episode1" and "Scripts/Episode1.yarn" lead to the same
    // file, as it is cut here and added again below.
    std::string path = resourcePath;
    if (path.size() > 5 && path.compare(path.size() - 5, 5, ".yarn") == 0)
        path.resize(path.size() - 5);
    if (path.empty() || path.front() == '/')
        throw ContentError(file, pointer,
                           "the script path " + Quoted(resourcePath) +
                               " must be a resource path such as Scripts/Episode1");
    // Checks the path part by part. The loop runs while `start <= size`, not `<`, so that a
    // trailing slash is caught: for "a/" the second pass starts at 2, the length of the text, and
    // finds an empty part.
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        std::string part =
            path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part == "." || part == "..")
            throw ContentError(file, pointer,
                               "the script path " + Quoted(resourcePath) +
                                   " has an empty, \".\" or \"..\" part");
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    fs::path found = root.ResourcesDir() / (path + ".yarn");
    std::error_code ec;
    if (!fs::is_regular_file(found, ec))
        throw ContentError(file, pointer, "no script file " + root.DisplayName(found));
    // The check of the parts sees only the text; resolving the path also follows symbolic links,
    // which could lead elsewhere. The slash added to the root keeps a sibling such as
    // /data/content2 from matching /data/content. The comparison is of plain text, so Root() has
    // to be in canonical form itself.
    fs::path canonical = fs::canonical(found, ec);
    std::string rootText = root.Root().string() + "/";
    if (ec || canonical.string().compare(0, rootText.size(), rootText) != 0)
        throw ContentError(file, pointer,
                           "the script " + Quoted(resourcePath) + " lies outside the content root");
    return canonical;
}

// `required` asks only that the key be present; an empty text passes. A missing key is reported at
// the entry, a wrong type at the key itself.
std::string TextField(const json& entry, const char* key, const std::string& file,
                      const std::string& pointer, bool required) {
    auto it = entry.find(key);
    if (it == entry.end()) {
        if (required)
            throw ContentError(file, pointer, std::string("an episode needs \"") + key + "\"");
        return "";
    }
    if (!it->is_string())
        throw ContentError(file, pointer + "/" + key, "expected a text");
    return it->get<std::string>();
}

// Without "initState" the episode starts from a default record. Otherwise the object goes through
// GameState::FromJson, so it follows the same rules as a saved record.
GameState ReadInitState(const json& entry, const std::string& file, const std::string& pointer) {
    auto it = entry.find("initState");
    if (it == entry.end())
        return GameState();
    if (!it->is_object())
        throw ContentError(file, pointer + "/initState", "expected an object of save-text fields");
    // Unknown names are refused before the record is read, so that the error can point at the very
    // key that was misspelled.
    for (auto& [key, value] : it->items())
        if (!SaveTextKeys().count(key))
            throw ContentError(file, pointer + "/initState/" + key,
                               "the playthrough record has no field " + Quoted(key));
    std::string error;
    std::optional<GameState> state = GameState::FromJson(it->dump(), &error);
    if (!state)
        throw ContentError(file, pointer + "/initState", error);
    return std::move(*state);
}

// Compiles an episode's files in one call into one project, with the game's script functions made
// known to the compiler first. `functions` must outlive the Compile call, because the options hold
// only a pointer to it.
script::Project CompileScripts(const std::vector<fs::path>& files, const ContentRoot& root,
                               const std::string& file, const std::string& pointer) {
    std::vector<script::SourceFile> sources;
    for (const fs::path& path : files)
        sources.push_back({root.DisplayName(path), ReadTextFile(path)});
    script::Library functions;
    ScriptBindings::AddFunctions(functions);
    script::CompileOptions options;
    options.library = &functions;
    script::CompileResult result = script::Compile(sources, options);
    if (!result.Succeeded()) {
        // The exception can carry just one diagnostic, so the whole set goes to the log first.
        for (const auto& diagnostic : result.errors)
            Log::Error(diagnostic.ToString());
        const script::Diagnostic& first = result.errors.front();
        // The error thrown is placed in the script, with line:column where other errors have a
        // JSON pointer, so the episode's own place moves into the message. With three errors the
        // text reads "(and 2 more error(s), ...".
        std::string more = result.errors.size() > 1
                               ? " (and " + std::to_string(result.errors.size() - 1) +
                                     " more error(s), in the debug log; episode at " + file + " " +
                                     pointer + ")"
                               : " (episode at " + file + " " + pointer + ")";
        throw ContentError(first.file,
                           std::to_string(first.line) + ":" + std::to_string(first.column),
                           first.message + more);
    }
    return result.project;
}

} // namespace

void EpisodeLibrary::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("library", library);
}

// Without an engine or a library path the list stays as it is and GetEpisode finds nothing in an
// empty one. A ContentError from Load is not caught here and passes to whoever creates the
// component.
void EpisodeLibrary::OnCreate() {
    instance = this;
    if (Engine* engine = Engine::Instance(); engine && !library.Empty())
        episodes = Load(engine->Content(), library.path);
}

// The pointer leads into `episodes` and holds only until that list is changed or replaced. A
// negative index is turned away before the cast, which would make it a huge number.
const EpisodeData* EpisodeLibrary::GetEpisode(int index) const {
    if (index < 0 || index >= static_cast<int>(episodes.size()))
        return nullptr;
    return &episodes[static_cast<size_t>(index)];
}

// `error` may be null. For a bad index the message names the valid range: with three episodes it
// ends in "(there are 0 to 2)". For a good index the result and the message are those of
// InstallAndResume.
bool EpisodeLibrary::StartEpisode(int index, std::string* error) {
    const EpisodeData* episode = GetEpisode(index);
    if (episode == nullptr) {
        if (error)
            *error = "there is no episode " + std::to_string(index) +
                     (episodes.empty() ? std::string(" (the library has none)")
                      : episodes.size() == 1
                          ? std::string(" (the only one is 0)")
                          : " (there are 0 to " + std::to_string(episodes.size() - 1) + ")");
        return false;
    }
    return SaveHandler::InstallAndResume(episode->initState, error);
}

std::vector<EpisodeData> EpisodeLibrary::Load(const ContentRoot& root,
                                              std::string_view resourcePath) {
    LibraryFile read = ReadLibraryFile(root, resourcePath);
    return Parse(read.doc, read.name, root);
}

std::vector<EpisodeData> EpisodeLibrary::Parse(const json& doc, const std::string& file,
                                               const ContentRoot& root) {
    if (!doc.is_object())
        throw ContentError(file, "", "an episode library is an object with \"episodes\"");
    // Unknown keys are errors here and in each episode, because a misspelled optional key would
    // otherwise be dropped without a word.
    for (auto& [key, value] : doc.items())
        if (key != "episodes")
            throw ContentError(file, "/" + key, "unknown key " + Quoted(key));
    auto list = doc.find("episodes");
    if (list == doc.end() || !list->is_array())
        throw ContentError(file, "/episodes", "expected a list of episodes");

    static const std::set<std::string> known = {"episodeName", "characterThumbnail", "episodeBack",
                                                "scripts",     "startNode",          "initState"};
    std::vector<EpisodeData> episodes;
    for (size_t i = 0; i < list->size(); ++i) {
        const json& entry = (*list)[i];
        std::string pointer = "/episodes/" + std::to_string(i);
        if (!entry.is_object())
            throw ContentError(file, pointer, "expected an episode object");
        for (auto& [key, value] : entry.items())
            if (!known.count(key))
                throw ContentError(file, pointer + "/" + key, "unknown key " + Quoted(key));

        EpisodeData episode;
        episode.episodeName = TextField(entry, "episodeName", file, pointer, true);
        episode.characterThumbnail = TextField(entry, "characterThumbnail", file, pointer, false);
        episode.episodeBack = TextField(entry, "episodeBack", file, pointer, false);
        episode.initState = ReadInitState(entry, file, pointer);

        auto scripts = entry.find("scripts");
        if (scripts == entry.end() || !scripts->is_array() || scripts->empty())
            throw ContentError(file, pointer + "/scripts",
                               "an episode needs a list of one or more script paths");
        std::vector<fs::path> files;
        for (size_t s = 0; s < scripts->size(); ++s) {
            std::string scriptPointer = pointer + "/scripts/" + std::to_string(s);
            if (!(*scripts)[s].is_string())
                throw ContentError(file, scriptPointer, "expected a script path");
            episode.scripts.push_back((*scripts)[s].get<std::string>());
            // The file is looked up even when scripts are not compiled, so a wrong path is
            // reported either way.
            files.push_back(ScriptFile(root, episode.scripts.back(), file, scriptPointer));
        }
        if (compileScripts)
            episode.project = CompileScripts(files, root, file, pointer);

        // The start node may be written as "startNode", as initState's "currentNode", or as both
        // when they agree: "Intro" in both is accepted, "Intro" against "Court" is refused.
        // `startPointer` follows the key that supplied the name, so a later error points at what
        // the author wrote.
        std::string startNode = TextField(entry, "startNode", file, pointer, false);
        std::string startPointer = pointer + "/startNode";
        if (startNode.empty()) {
            startNode = episode.initState.currentNode;
            startPointer = pointer + "/initState/currentNode";
        } else if (!episode.initState.currentNode.empty() &&
                   episode.initState.currentNode != startNode) {
            throw ContentError(file, pointer + "/startNode",
                               "the start node " + Quoted(startNode) +
                                   " differs from initState's currentNode " +
                                   Quoted(episode.initState.currentNode));
        }
        if (startNode.empty())
            throw ContentError(file, pointer, "an episode needs \"startNode\"");
        // Needs the compiled project, so with `compileScripts` off a start node that does not
        // exist goes unnoticed here.
        if (compileScripts && episode.project.Compiled().GetNode(startNode) == nullptr)
            throw ContentError(file, startPointer,
                               "no script of the episode has a node " + Quoted(startNode));
        // Written back so that `currentNode` holds the start node whichever key named it;
        // StartEpisode passes on only the record.
        episode.initState.currentNode = startNode;
        episodes.push_back(std::move(episode));
    }
    // A value the author wrote and the library had to change is worth a warning; a field left
    // out and filled in is only noted.
    for (const Correction& correction : Validate(episodes, file)) {
        // The correction's index fits the JSON list because each entry either adds exactly one
        // episode, in order, or throws.
        const json& entry = (*list)[static_cast<size_t>(correction.episode)];
        bool authored = false;
        if (auto init = entry.find("initState"); init != entry.end()) {
            // The section is not a field of the record but a pair inside "floatVars", so whether
            // it was authored takes a search through the pairs for its key.
            if (correction.field == GameState::EPISODE_SECTION) {
                if (auto vars = init->find("floatVars"); vars != init->end() && vars->is_array())
                    for (const json& pair : *vars)
                        authored = authored ||
                                   (pair.is_object() && pair.value("key", "") == correction.field);
            } else {
                authored = init->contains(correction.field);
            }
        }
        Log::Write(authored ? Log::Level::Warn : Log::Level::Info, correction.text);
    }
    return episodes;
}

// Changes the records in place and returns one correction for each value that differed. An
// episode's position in the list is its number: the third entry with episodeNum 0 is set to 2.
// `file` serves only the message text and may be empty.
std::vector<EpisodeLibrary::Correction> EpisodeLibrary::Validate(std::vector<EpisodeData>& episodes,
                                                                 const std::string& file) {
    std::vector<Correction> corrections;
    for (size_t i = 0; i < episodes.size(); ++i) {
        GameState& state = episodes[i].initState;
        int index = static_cast<int>(i);
        std::string where = (file.empty() ? std::string() : file + " ") + "/episodes/" +
                            std::to_string(i) + "/initState";
        // Called before the assignment each time, since the old value is read from the record
        // while it still stands there.
        auto corrected = [&](const std::string& field, const std::string& was,
                             const std::string& now) {
            corrections.push_back(
                {index, field, was, now, where + ": " + field + " was " + was + ", set to " + now});
        };
        if (state.currentProgram != 1) {
            corrected("currentProgram", std::to_string(state.currentProgram), "1");
            state.currentProgram = 1;
        }
        if (state.episodeNum != index) {
            corrected("episodeNum", std::to_string(state.episodeNum), std::to_string(index));
            state.episodeNum = index;
        }
        // -1 stands for no courtroom, so an episode begins without one and its script has to load
        // it.
        if (state.courtroom != -1) {
            corrected("courtroom", std::to_string(state.courtroom), "-1");
            state.courtroom = -1;
        }
        bool found = false;
        // The first pair with the key decides, and the search ends there. A value other than 1 is
        // reported with its old number, an absent pair as "missing".
        for (const StringToFloat& pair : state.floatVars)
            if (pair.key == GameState::EPISODE_SECTION) {
                found = true;
                if (pair.value != 1.0f)
                    corrected(std::string(GameState::EPISODE_SECTION),
                              script::FormatNumber(pair.value), "1");
                break;
            }
        if (!found)
            corrected(std::string(GameState::EPISODE_SECTION), "missing", "1");
        // Runs in each case, also when the value was 1 already; only a different or absent value
        // has been recorded as a correction.
        state.SetValue(GameState::EPISODE_SECTION, 1.0f);
    }
    return corrections;
}

CORVANE_COMPONENT(EpisodeLibrary);

} // namespace corvane::game
