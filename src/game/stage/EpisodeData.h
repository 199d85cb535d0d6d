#pragma once
// One authored episode: what the episode select shows of it, its compiled dialogue scripts and
// the playthrough record it starts from. Plain data, loaded by the episode library and kept as
// long as the library.

#include "game/state/GameState.h"
#include "script/Program.h"

#include <string>
#include <vector>

namespace corvane::game {

struct EpisodeData {
    /// Shown on the episode select and in save slots.
    std::string episodeName;
    /// Resource path of the episode's character picture on the episode select.
    std::string characterThumbnail;
    /// Resource path of the episode's background picture on the episode select.
    std::string episodeBack;
    /// The episode's scripts, compiled into one project.
    script::Project project;
    /// The record the episode starts from; its `currentNode` is the start node.
    GameState initState;

    /// Resource paths of the script files compiled into `project`, as authored.
    std::vector<std::string> scripts;
};

} // namespace corvane::game
