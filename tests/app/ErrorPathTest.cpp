// A run that ends in an error still closes its transcript: the error, then the end, with the
// exit code that tells a content fault from a runtime one.
#include "app/corvane/App.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Scene.h"
#include "engine/services/ContentError.h"
#include "engine/services/Log.h"
#include "engine/services/Platform.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <new>
#include <stdexcept>
#include <unistd.h>

namespace corvane::app {
namespace {

// Fails on a given frame the way a fault deep in the engine would: an exception out of an update.
class FailsOnFrame : public Component {
public:
    std::string failure;
    int frame = 0;
    void Fields(FieldVisitor& f) override {
        f("failure", failure);
        f("frame", frame);
    }

protected:
    void OnUpdate() override {
        if (GetScene()->FrameCount() < frame)
            return;
        if (failure == "quit") {
            Platform::RequestQuit(); // as "Quit" and "Yes" do
            return;
        }
        if (failure == "out-of-memory")
            throw std::bad_alloc();
        if (failure == "content")
            throw ContentError("Resources/GUI/Broken.json", "/children/3", "unknown key 'colour'");
        throw std::runtime_error("the machine broke down");
    }
};
CORVANE_COMPONENT(FailsOnFrame);

struct TempDir {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("corvane-error-path-" + std::to_string(::getpid()) + "-" +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    TempDir() { std::filesystem::create_directories(path / "Resources/Scenes"); }
    ~TempDir() { std::filesystem::remove_all(path); }
    void Write(const std::string& file, const std::string& text) const {
        std::ofstream(path / file) << text;
    }
};

std::vector<nlohmann::json> ReadTranscript(const std::filesystem::path& file) {
    std::vector<nlohmann::json> events;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        events.push_back(nlohmann::json::parse(line));
    return events;
}

TEST(ErrorPath, EveryFatalErrorEndsTheTranscriptWithItsErrorAndEnd) {
    struct Case {
        std::string name;
        std::string game;  // game.json
        std::string scene; // Resources/Scenes/Main.json, when there is one
        int exitCode;
        std::string message; // part of the error event's message
        int64_t frame;       // frame of the error event
    };
    const std::string failing =
        R"({ "name": "Main", "children": [ { "name": "Fault", "components": [
             { "type": "FailsOnFrame", "failure": "%s", "frame": 5 } ] } ] })";
    auto scene = [&](const std::string& failure) {
        std::string text = failing;
        return text.replace(text.find("%s"), 2, failure);
    };
    const std::string game = R"({ "id": "error-path", "mainScene": "Scenes/Main" })";
    for (const Case& c : {
             Case{"content", R"({ "id": "error-path", "mainScene": "Scenes/Nowhere" })", "",
                  EXIT_CONTENT, "Nowhere", 0},
             Case{"runtime", game, scene("runtime"), EXIT_RUNTIME, "the machine broke down", 5},
             Case{"out of memory", game, scene("out-of-memory"), EXIT_RUNTIME, "out of memory", 5},
         }) {
        TempDir dir;
        dir.Write("game.json", c.game);
        if (!c.scene.empty())
            dir.Write("Resources/Scenes/Main.json", c.scene);
        AppOptions options;
        options.content = dir.path.string();
        options.headless = true;
        options.frames = 60;
        options.prefs = (dir.path / "prefs.json").string();
        options.transcript = (dir.path / "run.jsonl").string();

        EXPECT_EQ(app::Run(options), c.exitCode) << c.name;
        auto events = ReadTranscript(*options.transcript);
        ASSERT_GE(events.size(), 2u) << c.name;
        const auto& error = events[events.size() - 2];
        const auto& end = events.back();
        EXPECT_EQ(error["event"], "error") << c.name;
        EXPECT_NE(error["message"].get<std::string>().find(c.message), std::string::npos)
            << c.name << ": " << error.dump();
        EXPECT_EQ(error["frame"], c.frame) << c.name;
        EXPECT_EQ(end["event"], "end") << c.name;
        EXPECT_EQ(end["reason"], "error") << c.name;
    }
}

} // namespace
} // namespace corvane::app

namespace corvane::app {
namespace {

// A headless run of 60 frames of a scene whose one object fails on frame 5 in the given way.
AppOptions SixtyFramesFailingOnTheFifth(TempDir& dir, const std::string& failure) {
    dir.Write("game.json", R"({ "id": "error-path", "mainScene": "Scenes/Main" })");
    dir.Write("Resources/Scenes/Main.json",
              R"({ "name": "Main", "children": [ { "name": "Fails", "components": [
                   { "type": "FailsOnFrame", "failure": ")" +
                  failure + R"(", "frame": 5 } ] } ] })");
    AppOptions options;
    options.content = dir.path.string();
    options.headless = true;
    options.frames = 60;
    options.prefs = (dir.path / "prefs.json").string();
    options.transcript = (dir.path / "run.jsonl").string();
    return options;
}

// A fault in content met while playing is reported (log line and "error" event, once) and the
// game goes on; the same fault met while loading ends the run with exit code 3 (above).
TEST(ErrorPath, AContentFaultMetWhilePlayingIsReportedOnceAndTheRunGoesOn) {
    TempDir dir;
    const AppOptions options = SixtyFramesFailingOnTheFifth(dir, "content");
    LogCapture log;
    EXPECT_EQ(app::Run(options), EXIT_RAN);
    auto events = ReadTranscript(*options.transcript);
    int errors = 0;
    for (const auto& e : events)
        if (e["event"] == "error") {
            ++errors;
            EXPECT_NE(e["message"].get<std::string>().find(
                          "Resources/GUI/Broken.json: /children/3: unknown key 'colour'"),
                      std::string::npos)
                << e.dump();
            EXPECT_EQ(e["frame"], 5);
        }
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(log.Contains("Resources/GUI/Broken.json: /children/3", Log::Level::Error));
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back()["reason"], "limit");
    EXPECT_EQ(events.back()["frame"], 60);
}

// Quitting from the game's own menus ends the run after that frame, and its transcript says the
// player quit, not that a limit of the run was reached.
TEST(ErrorPath, AQuitAskedForByTheGameEndsTheTranscriptWithQuit) {
    TempDir dir;
    const AppOptions options = SixtyFramesFailingOnTheFifth(dir, "quit");
    EXPECT_EQ(app::Run(options), EXIT_RAN);
    Platform::ClearQuitRequest();
    auto events = ReadTranscript(*options.transcript);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back()["event"], "end");
    EXPECT_EQ(events.back()["reason"], "quit");
    EXPECT_LT(events.back()["frame"].get<int>(), 60);
}

} // namespace
} // namespace corvane::app
