#pragma once
// A game with the dialogue system in its scene, on a content root, with a preference file of its
// own; and a recorder of what the dialogue shows, choosing options by a fixed rule.

#include "engine/runtime/Engine.h"
#include "game/dialogue/DialogueRunner.h"
#include "game/dialogue/LineLoader.h"
#include "game/stage/EpisodeLibrary.h"
#include "game/state/GameStateHandler.h"
#include "game/state/SaveHandler.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane::game::testing {

using corvane::testing::TempDir;

inline std::filesystem::path FixtureContent() {
    return std::filesystem::path(CORVANE_FIXTURES) / "bridge" / "content";
}
inline std::filesystem::path DemoContent() {
    return std::filesystem::path(CORVANE_CONTENT_DIR) / "demo";
}

/// Picks an option index from the options on offer.
using OptionRule = std::function<int(const std::vector<script::Option>&)>;

inline std::vector<int> Available(const std::vector<script::Option>& options) {
    std::vector<int> indices;
    for (const auto& option : options)
        if (option.available)
            indices.push_back(option.index);
    return indices;
}
inline int FirstAvailable(const std::vector<script::Option>& options) {
    return Available(options).front();
}
inline int LastAvailable(const std::vector<script::Option>& options) {
    return Available(options).back();
}
/// A choice that depends on the texts only, so that it is the same in every run.
inline int ByTexts(const std::vector<script::Option>& options) {
    size_t hash = 0;
    for (const auto& option : options)
        for (char c : option.line.text)
            hash = hash * 31 + static_cast<unsigned char>(c);
    std::vector<int> indices = Available(options);
    return indices[hash % indices.size()];
}

/// Writes what the dialogue shows as readable entries and answers option sets by a rule.
class Transcript : public DialogueObserver {
public:
    std::vector<std::string> entries;
    int lines = 0;
    /// Called at every line (counted from 0) after the line loader has seen it.
    std::function<void(int line)> atLine;
    std::optional<std::vector<script::Option>> pending;
    bool completed = false;
    std::vector<std::string> failures;

    void LineStarted(const script::Line& line) override {
        entries.push_back(line.characterName + ": " + line.text);
        int index = lines++;
        if (atLine)
            atLine(index);
    }
    void OptionsOffered(const std::vector<script::Option>& options) override {
        std::string set = "options:";
        for (const auto& option : options)
            set += " [" + option.line.text + (option.available ? "" : " (unavailable)") + "]";
        entries.push_back(set);
        pending = options;
    }
    void OptionChosen(const script::Option& option) override {
        entries.push_back("chose: " + option.line.text);
    }
    void DialogueCompleted() override { completed = true; }
    void DialogueFailed(const std::string& message) override { failures.push_back(message); }
};

/// An engine on a content root whose scene holds the dialogue system. `Restart` makes a fresh
/// game: every component (and every instance) is new, the preference file stays.
class Game {
public:
    Game(const std::filesystem::path& content, const std::filesystem::path& prefs,
         std::string systemTemplate)
        : systemTemplate_(std::move(systemTemplate)) {
        EngineOptions options;
        options.content = content;
        options.prefs = prefs;
        engine_ = std::make_unique<Engine>(options);
        Restart();
    }

    void Restart() {
        if (runner())
            runner()->RemoveObserver(&transcript);
        engine_->GetScene().Clear();
        transcript = Transcript();
        engine_->InstantiateTemplate(systemTemplate_);
        runner()->AddObserver(&transcript);
    }

    /// Answers option sets with `rule` until the dialogue waits for something else or ends.
    void Play(const OptionRule& rule, int limit = 1000) {
        while (transcript.pending && limit-- > 0) {
            std::vector<script::Option> options = *transcript.pending;
            transcript.pending.reset();
            runner()->GetDialogue().SelectOption(rule(options));
        }
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            engine_->Step(1.0 / 60.0);
    }

    Engine& engine() { return *engine_; }
    PreferenceStore& prefs() { return engine_->Prefs(); }
    DialogueRunner* runner() { return DialogueRunner::instance.Get(); }
    LineLoader* loader() { return LineLoader::instance.Get(); }
    SaveHandler* saves() { return SaveHandler::instance.Get(); }
    EpisodeLibrary* library() { return EpisodeLibrary::instance.Get(); }
    GameState& state() { return GameStateHandler::instance->gameState; }

    Transcript transcript;

private:
    std::string systemTemplate_;
    std::unique_ptr<Engine> engine_;
};

} // namespace corvane::game::testing
