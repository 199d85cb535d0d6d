// A game saved anywhere in the demo's automated run and loaded in a fresh process goes on
// exactly as the uninterrupted run does: the same lines, in the same order, to the same end.
// Saves are taken at every line while it is on screen and at every opening of a location's hub,
// each through the command line's --save-at, and resumed with --load-slot, as a player would.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Line {
    std::string id, speaker, text;
    int completed = 0, ended = 0;
    bool operator==(const Line& o) const {
        return id == o.id && speaker == o.speaker && text == o.text;
    }
};

struct Walk {
    int exitCode = -1;
    std::vector<Line> lines;
    std::vector<int> hubs; // frames at which the hub toolbar opened
    std::string endReason;
};

Walk Play(const std::string& arguments, const fs::path& transcript) {
    const std::string command = std::string(CORVANE_BINARY) + " --headless --auto --fast " +
                                arguments + " --transcript " + transcript.string() +
                                " > /dev/null 2>&1";
    Walk walk;
    const int status = std::system(command.c_str());
    walk.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(transcript);
    for (std::string text; std::getline(in, text);) {
        const nlohmann::json e = nlohmann::json::parse(text);
        const std::string kind = e.value("event", "");
        if (kind == "line")
            walk.lines.push_back({e.value("id", ""), e.value("speaker", ""), e.value("text", ""),
                                  e.value("completed", 0), e.value("ended", 0)});
        else if (kind == "gui-open" && e.value("name", "") == "NPC Toolbar")
            walk.hubs.push_back(e.value("frame", 0));
        else if (kind == "end")
            walk.endReason = e.value("reason", "");
    }
    return walk;
}

struct SavePoint {
    int frame = 0;
    size_t firstLine = 0; // the line of the uninterrupted run the resumed game must start with
};

TEST(ResumeWalk, ASaveAtEveryLineAndEveryHubGoesOnInAFreshProcessAsTheUninterruptedRun) {
    const fs::path dir =
        fs::temp_directory_path() / ("corvane-resume-walk-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const Walk whole = Play("--episode 1 --frames 20000 --prefs " + (dir / "whole.json").string(),
                            dir / "whole.jsonl");
    ASSERT_EQ(whole.exitCode, 0);
    ASSERT_EQ(whole.endReason, "title");
    ASSERT_GT(whole.lines.size(), 20u);
    ASSERT_GT(whole.hubs.size(), 5u);

    // A line is on screen in the frame its text completes; a hub waits a while for its choice.
    std::vector<int> frames;
    for (const Line& line : whole.lines)
        frames.push_back(line.completed);
    for (int hub : whole.hubs)
        frames.push_back(hub + 10);
    std::sort(frames.begin(), frames.end());
    frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
    std::vector<SavePoint> points;
    for (int frame : frames) {
        auto next = std::find_if(whole.lines.begin(), whole.lines.end(),
                                 [&](const Line& l) { return l.ended > frame; });
        if (next != whole.lines.end())
            points.push_back({frame, size_t(next - whole.lines.begin())});
    }

    // Ten slots per preference file: one recording run saves ten points, then each is resumed
    // from a copy of that file (the resumed runs go four at a time).
    for (size_t batch = 0; batch * 10 < points.size(); ++batch) {
        const size_t first = batch * 10, last = std::min(points.size(), first + 10);
        const fs::path prefs = dir / ("batch" + std::to_string(batch) + ".json");
        std::string saves;
        for (size_t i = first; i < last; ++i)
            saves +=
                " --save-at " + std::to_string(points[i].frame) + ":" + std::to_string(i - first);
        const Walk recording =
            Play("--episode 1 --frames " + std::to_string(points[last - 1].frame + 1) + saves +
                     " --prefs " + prefs.string(),
                 dir / ("record" + std::to_string(batch) + ".jsonl"));
        ASSERT_EQ(recording.exitCode, 0) << "recording batch " << batch;

        std::vector<std::future<Walk>> resumed;
        for (size_t i = first; i < last; ++i) {
            const std::string name = "resume" + std::to_string(i);
            fs::copy_file(prefs, dir / (name + ".json"), fs::copy_options::overwrite_existing);
            resumed.push_back(std::async(std::launch::deferred, [=] {
                return Play("--load-slot " + std::to_string(i - first) +
                                " --frames 20000 --prefs " + (dir / (name + ".json")).string(),
                            dir / (name + ".jsonl"));
            }));
        }
        for (size_t start = 0; start < resumed.size(); start += 4) {
            std::vector<std::future<Walk>> running;
            for (size_t k = start; k < std::min(resumed.size(), start + 4); ++k)
                running.push_back(
                    std::async(std::launch::async, [&resumed, k] { return resumed[k].get(); }));
            for (size_t k = 0; k < running.size(); ++k) {
                const SavePoint& point = points[first + start + k];
                const Walk walk = running[k].get();
                SCOPED_TRACE("saved at frame " + std::to_string(point.frame) + ", on line " +
                             whole.lines[point.firstLine].id);
                ASSERT_EQ(walk.exitCode, 0);
                EXPECT_EQ(walk.endReason, "title");
                const std::vector<Line> expected(whole.lines.begin() + long(point.firstLine),
                                                 whole.lines.end());
                const size_t n = std::min(expected.size(), walk.lines.size());
                size_t differs = 0;
                while (differs < n && walk.lines[differs] == expected[differs])
                    ++differs;
                ASSERT_EQ(differs, expected.size())
                    << "resumed line " << differs << " is "
                    << (differs < walk.lines.size() ? walk.lines[differs].id : "missing")
                    << ", the uninterrupted run shows "
                    << (differs < expected.size() ? expected[differs].id : "nothing more");
                EXPECT_EQ(walk.lines.size(), expected.size());
            }
        }
    }
    fs::remove_all(dir);
}

} // namespace
