// A save taken in the demo's trial and resumed through the harness shows the courtroom as it was:
// the wide shot when the line on screen stood over it, the judge's view when the judge spoke.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Plays the demo episode once to learn at which frame a given line is showing, then for each case
// saves at that frame in a second run and loads the save in a third. The runs are separate
// processes that leave their events in transcript files, one JSON object to a line, which
// ReadTranscript parses and ShowingFrame searches. What counts is the resumed run's events up to
// its first line.
std::vector<nlohmann::json> ReadTranscript(const std::filesystem::path& file) {
    std::vector<nlohmann::json> events;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        events.push_back(nlohmann::json::parse(line));
    return events;
}

// Gives the raw status of std::system, so callers compare it with 0 only; any other value is not a
// plain exit code.
int Corvane(const std::string& arguments) {
    return std::system(
        (std::string(CORVANE_BINARY) + " --headless " + arguments + " 2>/dev/null").c_str());
}

// The frame before the end of the first line with this text: the line is on screen then.
int ShowingFrame(const std::vector<nlohmann::json>& events, const std::string& text) {
    // A line that ended at frame 500 gives 499. Without a match the result is -1, which the
    // caller's check for a frame above 0 catches.
    for (const auto& e : events)
        if (e["event"] == "line" && e["text"] == text)
            return e["ended"].get<int>() - 1;
    return -1;
}

TEST(CourtroomResume, ASaveInTheTrialResumesWithTheSameViewOrTheWideShot) {
    auto dir = std::filesystem::temp_directory_path() /
               ("corvane-court-resume-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string prefs = " --prefs " + (dir / "prefs.json").string();
    const auto walk = dir / "walk.jsonl";
    ASSERT_EQ(Corvane("--episode 1 --auto --fast --transcript " + walk.string() + prefs), 0);
    const std::vector<nlohmann::json> played = ReadTranscript(walk);

    // A null view means that the court view is not compared for that case.
    struct Case {
        const char* line;
        bool wideShot;
        const char* view;
    } cases[] = {
        {"The next morning. Westmoor Court, courtroom one. Every seat in the gallery is taken.",
         true, nullptr},
        {"Court is now in session for the matter of the Ashby lantern.", false, "Judge"},
    };
    for (const Case& c : cases) {
        const int frame = ShowingFrame(played, c.line);
        ASSERT_GT(frame, 0) << c.line;
        const auto resumed = dir / "resumed.jsonl";
        // Uses the same playing flags as the walk, because the frame number taken from its
        // transcript must mean the same moment here. The save goes to slot 4, and the run ends two
        // frames later.
        ASSERT_EQ(Corvane("--episode 1 --auto --fast --save-at " + std::to_string(frame) +
                          ":4 --frames " + std::to_string(frame + 2) + prefs),
                  0);
        ASSERT_EQ(Corvane("--load-slot 4 --auto --fast --frames 120 --transcript " +
                          resumed.string() + prefs),
                  0);
        // The two flags stay set once seen, while view keeps the latest value. Reading stops at
        // the first line, so shots that come later in the resumed run can't make the test pass.
        bool courtroom = false, wide = false;
        std::string view, first;
        for (const auto& e : ReadTranscript(resumed)) {
            if (e["event"] == "line") {
                first = e["text"];
                break;
            }
            courtroom = courtroom || (e["event"] == "courtroom" && e["loaded"] == true);
            wide = wide || (e["event"] == "wide-shot" && e["shown"] == true);
            if (e["event"] == "court-view")
                view = e["view"];
        }
        EXPECT_TRUE(courtroom) << c.line;
        EXPECT_EQ(wide, c.wideShot) << c.line;
        if (c.view) {
            EXPECT_EQ(view, c.view) << c.line;
        }
        EXPECT_EQ(first, c.line) << "the line that was showing comes again";
    }
    std::filesystem::remove_all(dir);
}

} // namespace
