// The content checker on the demo and on copies of it with one seeded error of each kind: every
// seeded error is found at its place, and nothing else is.

#include "app/corvane/ContentCheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace corvane::app {
namespace {

namespace fs = std::filesystem;

// Runs CheckContent over the demo content and over temporary copies that the tests damage by
// replacing text, then compares the findings with the expected strings. SeededDemo makes the copy,
// Replace plants an error in it, and Findings runs the checker and turns its report into text.
// Expected places come from PlaceInDemo, which reads the untouched demo, or from positions worked
// out by hand, so an edit that adds lines above a seed has to be allowed for. Edits come first and
// the check last, since the checker reads the files from disk.
const fs::path kDemo = fs::path(CORVANE_CONTENT_DIR) / "demo";
const char* kScript = "Resources/Scripts/Episode1.yarn";

// A copy of the demo in a folder of its own, removed with the fixture.
class SeededDemo : public ::testing::Test {
protected:
    // Root of this test's copy. The helpers take file names relative to it, in the same form as
    // the checker prints them.
    fs::path dir;

    void SetUp() override {
        // Static because googletest builds a new fixture object for each test. The serial keeps
        // the tests of one process apart, and the process id keeps processes that run at the same
        // time apart.
        static int serial = 0;
        dir = fs::temp_directory_path() /
              ("corvane-check-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
        // A folder left by an earlier process with the same id has to go first: fs::copy without
        // an overwrite option fails on files that already exist.
        fs::remove_all(dir);
        fs::copy(kDemo, dir, fs::copy_options::recursive);
    }
    void TearDown() override { fs::remove_all(dir); }

    int LineCount(const std::string& file) const {
        std::ifstream in(dir / file);
        int lines = 0;
        for (std::string line; std::getline(in, line);)
            ++lines;
        return lines;
    }
    void Append(const std::string& file, const std::string& text) const {
        std::ofstream(dir / file, std::ios::app) << text;
    }
    // Changes the first occurrence only. A missing `from` fails the test, so a change in the
    // demo's text can't quietly turn a seed into no edit at all. The ASSERT returns from this
    // helper alone, and the calling test runs on with the file unchanged.
    void Replace(const std::string& file, const std::string& from, const std::string& to) const {
        std::ifstream in(dir / file);
        std::stringstream text;
        text << in.rdbuf();
        // The whole text is in memory before the file is opened again below, where trunc empties
        // it.
        std::string content = text.str();
        size_t at = content.find(from);
        ASSERT_NE(at, std::string::npos) << from << " not in " << file;
        content.replace(at, from.size(), to);
        std::ofstream(dir / file, std::ios::trunc) << content;
    }
    // The findings other than commands and functions that no script uses.
    std::vector<std::string> Findings() const {
        // Keeps the order of the report, which the tests rely on when they compare whole lists or
        // go index by index.
        std::vector<std::string> found;
        // The prefix is tested on the bare message, because ToString puts the place and the
        // severity in front of it. Tests that care about unused commands call CheckContent
        // themselves.
        for (const CheckFinding& finding : CheckContent(dir).findings)
            if (finding.message.rfind("no script uses", 0) != 0)
                found.push_back(finding.ToString());
        return found;
    }
};

// The line and column (1-based) of the first `needle` in a file of the demo, or {0, 0}.
std::pair<int, int> PlaceInDemo(const std::string& file, const std::string& needle) {
    // Reads the original, not the copy, so a place stays valid for the copy only while no edit has
    // moved that line. A file that can't be opened gives {0, 0} as well, as the loop never runs.
    std::ifstream in(kDemo / file);
    std::string text;
    for (int n = 1; std::getline(in, text); ++n)
        if (size_t at = text.find(needle); at != std::string::npos)
            return {n, static_cast<int>(at) + 1};
    return {0, 0};
}

// Calls CheckContent directly, so that the unused-command warnings Findings would drop also fail
// here. Each finding becomes a failure of its own, which shows the full list in one run.
TEST(ContentCheck, TheDemoChecksCleanReachesEveryNodeAndUsesEveryCommandAndFunction) {
    CheckReport report = CheckContent(kDemo);
    for (const CheckFinding& finding : report.findings)
        ADD_FAILURE() << finding.ToString();
}

// Needs no content folder: ArgumentTableProblems takes no path and returns one text per problem,
// printed if there are any.
TEST(ContentCheck, KnowsWhatEveryBoundCommandThatTakesTextNames) {
    const std::vector<std::string> problems = ArgumentTableProblems();
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

// Each seed holds the script line to plant, the column where its finding must be, and the start of
// the finding's text. The line number is not stored but counted from the seed's position in the
// list, so seeds can be added or reordered freely.
TEST_F(SeededDemo, EachSeededErrorInAScriptIsFoundAtItsPlace) {
    struct Seed {
        std::string line;
        int column;
        std::string finding;
    };
    // Column 3 is the command's name after "<<", and findings about an argument are placed there
    // too. In "<<if hasEvidence" five characters come before the function name, so it is at 6; in
    // "Narrator: {noSuchFunction" eleven do, so 12. The bad jump is reported at the start of its
    // statement, column 1.
    const std::vector<Seed> seeds = {
        {"<<Frobnicate 1>>", 3, "error: the command \"Frobnicate\" is not bound"},
        {"<<FadeIn 1 2 3>>", 3, "error: the command \"FadeIn\" takes 1 argument(s), not 3"},
        {"<<PlaySFX>>", 3, "error: the command \"PlaySFX\" takes 1 to 2 argument(s), not 0"},
        {"<<FadeIn fast>>", 3, "error: argument 1 of \"FadeIn\" (\"fast\") is not a number"},
        {"<<CharIntro \"Nobody Atall\">>", 3,
         "error: argument 1 of \"CharIntro\": no character is called \"Nobody Atall\""},
        {"<<LoadChar \"Dorian\" \"Giddy\">>", 3,
         "error: argument 2 of \"LoadChar\": Dorian has no emotion \"Giddy\""},
        {"<<LoadLocation \"The Moon\" false>>", 3,
         "error: argument 1 of \"LoadLocation\": no location of episode 1 is called \"The Moon\""},
        {"<<PlaySFX \"Kazoo\" false>>", 3,
         "error: argument 1 of \"PlaySFX\": the sound library has no sound \"Kazoo\""},
        {"<<PlayParticle \"Snowglobe\">>", 3,
         "error: argument 1 of \"PlayParticle\": no particle effect is called \"Snowglobe\""},
        {"<<UnlockEvidence \"Unicorn\">>", 3,
         "error: argument 1 of \"UnlockEvidence\": no clue of episode 1 and no spell is called "
         "\"Unicorn\""},
        // A profile is no clue, and neither is an item of another episode.
        {"<<UnlockEvidence \"Dorian Hale\">>", 3,
         "error: argument 1 of \"UnlockEvidence\": no clue of episode 1 and no spell is called "
         "\"Dorian Hale\""},
        {"<<RemoveEvidence \"Painted Letter\">>", 3,
         "error: argument 1 of \"RemoveEvidence\": no clue of episode 1 and no spell is called "
         "\"Painted Letter\""},
        {"<<LoadCG \"Art/Nope\" false>>", 3,
         "error: argument 1 of \"LoadCG\": no picture \"Art/Nope\" (.png or .svg) under "
         "Resources/"},
        {"<<LoadCG \"../../game\" false>>", 3, "error: argument 1 of \"LoadCG\": the picture path"},
        {"<<ActBreak \"Nowhere\" \"Street\">>", 3,
         "error: argument 1 of \"ActBreak\": no node is called \"Nowhere\""},
        {"<<PlayMusic \"Polka\">>", 3,
         "error: argument 1 of \"PlayMusic\": the music list has no track \"Polka\""},
        {"<<PlayAnim \"Explosion\">>", 3,
         "error: argument 1 of \"PlayAnim\": the clip list has no clip \"Explosion\""},
        {"<<SetCourtView Balcony \"Neutral\">>", 3,
         "error: argument 1 of \"SetCourtView\": \"Balcony\" is not a courtroom view"},
        {"<<JudgeGavel \"Giddy\">>", 3,
         "error: argument 1 of \"JudgeGavel\": Judge has no emotion \"Giddy\""},
        {"<<UseAltCloseUp \"Pip Marlow\" true>>", 3,
         "error: argument 1 of \"UseAltCloseUp\": no dramatic close-up is authored for"},
        {"<<LoadCourtroomByIndex 7>>", 3,
         "error: argument 1 of \"LoadCourtroomByIndex\": the courtroom list has no index 7"},
        {"<<CorneredWitness \"Nobody Atall\" 2>>", 3,
         "error: argument 1 of \"CorneredWitness\": no character is called"},
        {"<<if hasEvidence(\"Unicorn\")>>", 6,
         "error: argument 1 of \"hasEvidence\": no clue of episode 1 and no spell is called "
         "\"Unicorn\""},
        {"Narrator: {noSuchFunction()}", 12, "error: unknown function 'noSuchFunction'"},
        {"<<jump NoSuchNode>>", 1, "error: <<jump>> to 'NoSuchNode', but no node has that title"},
    };
    // All seeds go into one node that the hub jumps to, so that it is reached.
    Replace(kScript, "title: Start\n", "title: Seeded\n---\n===\ntitle: Start\n");
    // Fills the empty node made just above, one seed to a line. An "<<if" seed also gets an
    // "<<endif>>" line, as an open block would be a syntax error of its own and upset the other
    // findings.
    Replace(
        kScript, "title: Seeded\n---\n", "title: Seeded\n---\n" + [&] {
            std::string body;
            for (const Seed& seed : seeds)
                body += seed.line + (seed.line.rfind("<<if", 0) == 0 ? "\n<<endif>>\n" : "\n");
            return body;
        }());
    // The jump can never run, yet the check counts it as a way into the node. It is planted below
    // the Seeded node, so it doesn't shift the seeds' line numbers.
    Replace(kScript, "<<SetProtag \"\">>",
            "<<SetProtag \"\">>\n<<if false>>\n<<jump Seeded>>\n<<endif>>");

    std::vector<std::string> expected;
    int line = 3;
    for (const Seed& seed : seeds) {
        expected.push_back(std::string(kScript) + ":" + std::to_string(line) + ":" +
                           std::to_string(seed.column) + ": " + seed.finding);
        line += seed.line.rfind("<<if", 0) == 0 ? 2 : 1;
    }
    std::vector<std::string> found = Findings();
    // Equal sizes prove that nothing beyond the seeds was found, and keep found[i] in range in the
    // loop below.
    ASSERT_EQ(found.size(), expected.size()) << ::testing::PrintToString(found);
    // Only the start is compared, because some seeds give just the beginning of a longer message.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(found[i].substr(0, expected[i].size()), expected[i]);
}

TEST_F(SeededDemo, ALocationOrAClueOfAnotherEpisodeIsNotOneOfThisEpisodes) {
    // Both are the first episode's; the second episode's script names them.
    const std::string script = "Resources/Scripts/Episode2.yarn";
    // Ends with the line break, so that the planted commands begin on a line of their own.
    const std::string after = "<<Console \"Episode 2: the painting has been seen\">>\n";
    Replace(script, after,
            after + "<<LoadLocation \"Office\" false>>\n<<UnlockEvidence \"Paintbrush\">>\n");
    // The line break is cut off because PlaceInDemo searches lines that getline has already
    // stripped of it. The seeds follow the line found, hence the + 1.
    const int line = PlaceInDemo(script, after.substr(0, after.size() - 1)).first + 1;
    // A text that is not found gives 0 + 1 = 1, so anything above 1 means a real place.
    ASSERT_GT(line, 1);
    const std::vector<std::string> expected = {
        script + ":" + std::to_string(line) +
            ":3: error: argument 1 of \"LoadLocation\": no location of episode 2 is called "
            "\"Office\"",
        script + ":" + std::to_string(line + 1) +
            ":3: error: argument 1 of \"UnlockEvidence\": no clue of episode 2 and no spell is "
            "called \"Paintbrush\"",
    };
    EXPECT_EQ(Findings(), expected);
}

TEST_F(SeededDemo, APresentOptionThatNamesNoEvidenceCanNeverBeTakenAndIsAnError) {
    // A misspelt name beside a right one, and a prompt's only evidence misspelt; a speaker's name
    // before the evidence, a character (a profile) and the default and back options are fine.
    const std::string cross = "Resources/Scripts/Episode1Cross.yarn";
    // Both places are taken from the demo; the edits below change text within a line and add none,
    // so the numbers hold for the copy.
    const int key = PlaceInDemo(kScript, "-> Key").first;
    const int lantern = PlaceInDemo(cross, "-> Lantern").first;
    // "Key" is still a right answer here, but it doesn't excuse "Kye" beside it: each name between
    // the bars is looked up.
    Replace(kScript, "-> Key\n", "-> Kye|Key\n");
    // The tag is not part of the name: the expected message quotes "Lanturn" alone.
    Replace(cross, "-> Lantern\n", "-> Lanturn #lastline\n");
    // Expected to give no finding, which the exact comparison at the end checks.
    Replace(cross, "-> Scrying\n", "-> Pip: Scrying | Dorian Hale\n");
    const std::vector<std::string> expected = {
        std::string(kScript) + ":" + std::to_string(key) +
            ":4: error: option 1 of \"LoadPresent\" can never be taken: no clue of episode 1 and "
            "no spell is called \"Kye\", nor any character",
        cross + ":" + std::to_string(lantern) +
            ":4: error: option 1 of \"PresentPrompt\" can never be taken: no clue of episode 1 and "
            "no spell is called \"Lanturn\", nor any character",
    };
    EXPECT_EQ(Findings(), expected);
}

// Plants several errors in the episode library and one in a scene, and looks for each by part of
// its text. The list isn't compared as a whole, since one error brings others with it: a wrong
// start node also leaves nodes unreached.
TEST_F(SeededDemo, EpisodeStartsLocationsAndTheAutomatedWalkAreChecked) {
    Replace("Resources/Libraries/Episodes.json", "\"startNode\": \"Start\"",
            "\"startNode\": \"Begin\"");
    Replace("Resources/Libraries/Episodes.json", "\"location\": \"Detention Centre\"",
            "\"location\": \"Atlantis\"");
    Replace("Resources/Libraries/Episodes.json", "\"Pip Marlow\"", "\"Pip Marlowe\"");
    // The starting clues, spells and profiles are each looked for in their own library: a spell
    // is no clue, a clue no spell.
    Replace("Resources/Libraries/Episodes.json", "\"unlockedClues\": [\n          \"Letter\"",
            "\"unlockedClues\": [\n          \"Letter\", \"Scrying\"");
    // Adds a line to the file, so what follows it in Episodes.json moves down by one.
    Replace("Resources/Libraries/Episodes.json", "\"unlockedProfiles\": [",
            "\"unlockedSpells\": [\"Key\"],\n        \"unlockedProfiles\": [");
    // Only the second name is changed, so the finding has to pick it out of a list whose other
    // names stay as they were.
    Replace("Resources/Scenes/Main.json", "[\"Mansion Hall\", \"Garden\", \"Street\", \"Office\"]",
            "[\"Mansion Hall\", \"Gardens\", \"Street\", \"Office\"]");
    std::vector<std::string> found = Findings();
    // True if any finding contains the text, whatever its position in the list.
    auto has = [&](const std::string& text) {
        for (const std::string& finding : found)
            if (finding.find(text) != std::string::npos)
                return true;
        return false;
    };
    EXPECT_TRUE(has("Episodes.json:")) << ::testing::PrintToString(found);
    EXPECT_TRUE(has("error: episode 1 starts at \"Begin\", which none of its scripts has"));
    EXPECT_TRUE(has("error: episode 1 starts in \"Atlantis\", which is not one of its locations"));
    EXPECT_TRUE(has("error: episode 1 starts with the profile \"Pip Marlowe\", which is no "
                    "character of the library"));
    // The planted line has ten spaces, then "Letter" in quotes (8), a comma and a space, 20
    // characters in all, so "Scrying" begins at column 21.
    EXPECT_TRUE(has("Episodes.json:33:21: error: episode 1 starts with the clue \"Scrying\", "
                    "which is not one of its items"));
    // Eight spaces, the quoted key (16) and the colon, space and bracket (3) make 27, so "Key"
    // begins at column 28.
    EXPECT_TRUE(has("Episodes.json:35:28: error: episode 1 starts with the spell \"Key\", which "
                    "the spell library lacks"));
    EXPECT_TRUE(has("Resources/Scenes/Main.json:16:"));
    EXPECT_TRUE(has("moves to \"Gardens\", which is not one of its locations"));
    // With no start, nothing of the episode is reached.
    EXPECT_TRUE(has("warning: the node \"Start\" is not reached"));
}

// Covers two ways for an element to be unusable: two are taken out of the registry, and a third
// stays registered but has a template that doesn't parse.
TEST_F(SeededDemo, AGUIElementACommandNeedsMustBeRegisteredWithATemplateThatLoads) {
    const std::string root = "Resources/GUI/GUI Root.json";
    // The comma goes with the entry, so the registry remains valid JSON and only the element is
    // missing.
    Replace(root,
            "{\"name\": \"Tutorial\", \"templatePath\": \"Assets/Resources/GUI/Tutorial.json\"},",
            "");
    Replace(root,
            "{\"name\": \"Thought View\", \"templatePath\": \"Assets/Resources/GUI/Thought "
            "View.json\"},",
            "");
    Replace("Resources/GUI/Title Card.json", "{", "{ oops");
    // Each is reported once, where a script first needs it.
    auto at = [](const std::string& file, const std::string& needle) {
        // The scripts are not edited in this test, so the demo's places hold. A needle starting
        // with "<" is a command, reported at its name two characters on; "[mind" is reported at
        // the bracket itself.
        auto [line, column] = PlaceInDemo(file, needle);
        return file + ":" + std::to_string(line) + ":" +
               std::to_string(column + (needle[0] == '<' ? 2 : 0)) + ": error: ";
    };
    const std::string cross = "Resources/Scripts/Episode1Cross.yarn";
    const std::vector<std::string> expected = {
        at(kScript, "<<TitleCard") +
            "the command \"TitleCard\" needs the GUI element \"Title Card\": its template cannot "
            "be loaded: Resources/GUI/Title Card.json:1:3:",
        at(kScript, "<<Tutorial") +
            "the command \"Tutorial\" needs the GUI element \"Tutorial\": the GUI registry has no "
            "element \"Tutorial\"",
        at(cross, "[mind") +
            "a thought (\"[mind]\" markup) needs the GUI element \"Thought View\": the GUI "
            "registry has no element \"Thought View\"",
    };
    std::vector<std::string> found = Findings();
    ASSERT_EQ(found.size(), expected.size()) << ::testing::PrintToString(found);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(found[i].substr(0, expected[i].size()), expected[i]);
}

// One wrong path gives two kinds of finding: the entry in the episode library, and the jump whose
// target was in the script that is no longer read. Commands used only in that script might count
// as unused too, but Findings drops those.
TEST_F(SeededDemo, AnEpisodeScriptThatIsNotThereIsNamedAndTheJumpsIntoItAreErrors) {
    Replace("Resources/Libraries/Episodes.json", "\"Scripts/Episode1Cross\"",
            "\"Scripts/Episode1Crossing\"");
    // The jump's line, as the demo has it today.
    int line = 0;
    {
        // The whole line must be equal, which also fits the expected column 1. The loop doesn't
        // stop at a match, so the last such line would count.
        std::ifstream in(kDemo / kScript);
        std::string text;
        for (int n = 1; std::getline(in, text); ++n)
            if (text == "<<jump CrossExamination>>")
                line = n;
    }
    ASSERT_GT(line, 0);
    // The missing file is placed by its path inside the JSON, not by line and column.
    const std::vector<std::string> expected = {
        "Resources/Libraries/Episodes.json: /episodes/1/scripts/1: error: no script file "
        "Resources/Scripts/Episode1Crossing.yarn",
        std::string(kScript) + ":" + std::to_string(line) +
            ":1: error: <<jump>> to 'CrossExamination', but no node has that title",
    };
    EXPECT_EQ(Findings(), expected);
}

// Reads the report directly, because Findings filters out the very message expected here.
TEST_F(SeededDemo, ACommandThatNoScriptUsesAnyMoreIsAWarning) {
    Replace(kScript, "<<HidePsychProfile>>\n", "");
    CheckReport report = CheckContent(dir);
    std::vector<std::string> found;
    for (const CheckFinding& finding : report.findings)
        found.push_back(finding.ToString());
    // An unused command has no line to point at, so the place is "<content>".
    EXPECT_EQ(found, std::vector<std::string>{
                         "<content>: warning: no script uses the command \"HidePsychProfile\""});
    // The report holds one finding and still counts no errors: warnings are left out of Errors().
    EXPECT_EQ(report.Errors(), 0);
}

TEST_F(SeededDemo, WhatTheScriptCompilerWarnsOfIsAWarningAtItsPlace) {
    Replace(kScript, "<<BlackFadeOut 10>>",
            "<<BlackFadeOut 10>>\n<<if $neverDeclared > 1>>\n<<endif>>");
    CheckReport report = CheckContent(dir);
    std::vector<std::string> found;
    for (const CheckFinding& finding : report.findings)
        found.push_back(finding.ToString());
    EXPECT_EQ(found, std::vector<std::string>{
                         std::string(kScript) +
                         ":8:6: warning: $neverDeclared is used without a <<declare>>; its uses "
                         "make it a number"});
    EXPECT_EQ(report.Errors(), 0);
}

TEST_F(SeededDemo, BrokenFilesAreReportedWithTheirPlacesAndTheRestIsStillChecked) {
    // A library that is not JSON stops the scene from loading; the scripts are still read.
    Replace("Resources/Libraries/Items.json", "{", "{ oops");
    // The two planted lines become 8 and 9. The unbound command must be reported even though the
    // same file also has a syntax error.
    Replace(kScript, "<<BlackFadeOut 10>>", "<<BlackFadeOut 10>>\n<<Frobnicate>>\n<<if>>");
    std::vector<std::string> found = Findings();
    // Searched by part of the text, as the broken library may lead to further findings that this
    // test doesn't fix.
    auto has = [&](const std::string& text) {
        for (const std::string& finding : found)
            if (finding.find(text) != std::string::npos)
                return true;
        return false;
    };
    EXPECT_TRUE(has("Items.json:1:")) << ::testing::PrintToString(found);
    EXPECT_TRUE(has(std::string(kScript) + ":8:3: error: the command \"Frobnicate\" is not bound"));
    EXPECT_TRUE(has(std::string(kScript) + ":9:")); // the syntax error of the empty if
}

} // namespace
} // namespace corvane::app
