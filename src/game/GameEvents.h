#pragma once
// What the game reports of itself as it runs: a node started, a GUI element opened, a sound
// played, a save was taken. Components emit; listeners (the transcript of headless runs, tools,
// tests) subscribe. Emitting costs nothing when nobody listens. Lives for the whole program.

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::game {

class GameEvents {
public:
    using Listener = std::function<void(std::string_view kind, const nlohmann::json& fields)>;

    /// Reports an event of `kind` ("gui-open", "sound", ...) with its fields.
    static void Emit(std::string_view kind, nlohmann::json fields = nlohmann::json::object());
    /// True when someone listens (so callers can skip building costly fields).
    static bool Listening() { return !Listeners().empty(); }

    /// Reports a fault in content met while playing, the one way for all of them: a log line
    /// (with the file and place the message names) and an "error" event, once per `key` in a
    /// run, after which the game goes on where it can.
    ///
    /// \returns true when it was reported now (false: reported before).
    static bool ContentFault(std::string_view key, const std::string& message);

    /// Adds a listener; returns an id for RemoveListener.
    static int AddListener(Listener listener);
    static void RemoveListener(int id);

private:
    static std::vector<std::pair<int, Listener>>& Listeners();
};

} // namespace corvane::game
