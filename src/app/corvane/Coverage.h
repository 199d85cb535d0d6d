#pragma once
// Script coverage for authors: a run records which nodes it entered, which lines it showed and
// which options it offered and took (`corvane --coverage FILE`), and `corvane coverage` merges
// the files of many runs into a report per script and per node, as text or as HTML pages that
// show each script with the lines no run reached marked.

#include "game/dialogue/DialogueRunner.h"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace corvane::app {

/// A fingerprint of the scripts under a content root's Resources/ (their paths and texts), so a
/// coverage file is only ever merged with the scripts it was recorded on.
std::string ScriptsFingerprint(const std::filesystem::path& contentDir);

/// What one run reached, keyed by node name and line ID.
struct CoverageData {
    std::string content;     ///< the content's id from game.json
    std::string fingerprint; ///< ScriptsFingerprint of the content
    std::set<std::string> nodes;
    std::set<std::string> lines;
    std::set<std::string> optionsOffered;
    std::set<std::string> optionsChosen;

    std::string ToJson() const;
    /// Reads a file written by ToJson; throws std::runtime_error naming the file and the reason.
    static CoverageData Read(const std::filesystem::path& file);
    void Merge(const CoverageData& other);
};

/// Records a run's coverage from the dialogue runner's events.
class CoverageRecorder : public game::DialogueObserver {
public:
    CoverageRecorder(std::filesystem::path file, std::string content, std::string fingerprint);

    void NodeStarted(const std::string& node) override { data_.nodes.insert(node); }
    void LineStarted(const script::Line& line) override { data_.lines.insert(line.id); }
    void OptionsOffered(const std::vector<script::Option>& options) override;
    void OptionChosen(const script::Option& option) override {
        data_.optionsChosen.insert(option.line.id);
    }

    /// Writes the file; returns false (with the reason) when it cannot be written.
    bool Write(std::string* error) const;

private:
    std::filesystem::path file_;
    CoverageData data_;
};

/// The "coverage" subcommand: `args` are the words after "coverage".
int RunCoverageCommand(const std::vector<std::string>& args);

} // namespace corvane::app
