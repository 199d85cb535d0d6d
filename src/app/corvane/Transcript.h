#pragma once
// The transcript of a headless run: one JSON object a line (JSON Lines), one per event, each with
// its kind ("event"), the frame and the virtual time. Lines of dialogue are written when they
// end, with the frame their text completed and the frame they ended. Kinds a reader does not know
// are to be ignored, so later features add kinds freely.

#include "game/dialogue/DialogueRunner.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::app {

class Transcript : public game::DialogueObserver {
public:
    /// Writes to `path`, or to standard output for "-". Throws std::runtime_error when the file
    /// cannot be opened.
    explicit Transcript(const std::string& path);
    ~Transcript() override;
    Transcript(const Transcript&) = delete;
    Transcript& operator=(const Transcript&) = delete;

    /// Where frame numbers and times come from.
    void SetClock(std::function<int64_t()> frame, std::function<double()> time);

    /// Reads the clock one last time and keeps those values from now on. Called before whatever
    /// the clock reads goes away, so that events written after it (the error that ended the run,
    /// its end) still carry the frame and time where the run stopped.
    void FreezeClock();

    /// Writes one event of `kind` with `fields` (frame and time are added).
    void Write(std::string_view kind, const nlohmann::json& fields = nlohmann::json::object());

    int LinesShown() const { return lines_; }

    void NodeStarted(const std::string& node) override;
    void LineStarted(const script::Line& line) override;
    void LineEnded(const script::Line& line) override;
    void OptionsOffered(const std::vector<script::Option>& options) override;
    void CommandRun(const std::vector<std::string>& words) override;
    void DialogueFailed(const std::string& message) override;

private:
    void OnGameEvent(std::string_view kind, const nlohmann::json& fields);

    std::FILE* out_ = nullptr;
    bool ownsFile_ = false;
    int listener_ = 0;
    std::function<int64_t()> frame_;
    std::function<double()> time_;
    int64_t lineStarted_ = 0;
    std::optional<int64_t> lineCompleted_;
    int lines_ = 0;
};

} // namespace corvane::app
