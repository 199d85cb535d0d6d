/*
 * Tests PreferenceStore, which keeps integers, floats and texts by key in memory and in a JSON
 * file. The usual pattern is to write through one store and open a second one on the same path, so
 * that the values checked come from disk. A set normally writes at once, while a Batch holds the
 * write back until it ends. Further tests damage the file, make writes fail or leave temporary
 * files about, and check that intact values survive, that damaged bytes are kept in a copy and
 * that the log says what happened.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <limits>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "engine/services/Log.h"
#include "engine/services/PreferenceStore.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace corvane {
namespace {

// Comparing bits tells 0.0 from -0.0, which are equal as floats, and lets a NaN match itself,
// which it does not as a float. memcpy is the defined way to reinterpret the bytes.
std::uint32_t BitsOf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float FloatOfBits(std::uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

class PreferenceStoreTest : public ::testing::Test {
protected:
    fs::path File() const { return dir / "prefs.json"; }
    testing::TempDir dir;
};

TEST_F(PreferenceStoreTest, ValuesOfEveryKindSurviveReopening) {
    {
        PreferenceStore store(File());
        EXPECT_TRUE(store.SetInt("EP 1", 1));
        EXPECT_TRUE(store.SetInt("Most", std::numeric_limits<int>::min()));
        EXPECT_TRUE(store.SetFloat("Master Vol", 0.8f));
        // The text is itself JSON, so its own escapes must come back as they are and not be undone
        // with those of the file.
        EXPECT_TRUE(store.SetText("Save 0", "{\"text\":\"line\\n\\\"quoted\\\" é\"}\n\t"));
        EXPECT_TRUE(store.SetText("Empty", ""));
    }
    PreferenceStore store(File());
    EXPECT_EQ(store.GetInt("EP 1"), 1);
    EXPECT_EQ(store.GetInt("Most"), std::numeric_limits<int>::min());
    EXPECT_EQ(store.GetFloat("Master Vol"), 0.8f);
    EXPECT_EQ(store.GetText("Save 0"), "{\"text\":\"line\\n\\\"quoted\\\" é\"}\n\t");
    EXPECT_TRUE(store.HasKey("Empty"));
    EXPECT_EQ(store.TypeOf("Empty"), PreferenceType::Text);
    EXPECT_EQ(store.Size(), 5u);
}

TEST_F(PreferenceStoreTest, FloatsReadBackBitForBit) {
    const std::uint32_t nanWithPayload = 0x7fa00123; // a signalling NaN with a payload
    // These are values that a round trip through decimal text easily loses: 0.1 and a third have
    // no exact binary form, 1e-38 and denorm_min are subnormal, 16777217 becomes 16777216 as a
    // float, and JSON numbers have no form for infinities and NaN.
    const float values[] = {0.1f,
                            1e-38f,
                            -0.0f,
                            0.0f,
                            FLT_MIN,
                            FLT_MAX,
                            std::numeric_limits<float>::denorm_min(),
                            1.0f / 3.0f,
                            16777217.0f,
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN(),
                            -std::numeric_limits<float>::quiet_NaN(),
                            FloatOfBits(nanWithPayload)};
    {
        PreferenceStore store(File());
        for (std::size_t i = 0; i < std::size(values); ++i)
            store.SetFloat("f" + std::to_string(i), values[i]);
    }
    PreferenceStore store(File());
    for (std::size_t i = 0; i < std::size(values); ++i)
        EXPECT_EQ(BitsOf(store.GetFloat("f" + std::to_string(i))), BitsOf(values[i]))
            << "value " << i << " = " << values[i];
}

TEST_F(PreferenceStoreTest, EachKeyKeepsItsKindAndOtherKindsReadAsTheDefault) {
    {
        PreferenceStore store(File());
        store.SetInt("Count", 3);
        store.SetFloat("Volume", 3.0f);
        store.SetText("Name", "3");
        store.SetFloat("Changed", 1.5f);
        store.SetInt("Changed", 2); // a later set replaces the kind too
    }
    PreferenceStore store(File());
    EXPECT_EQ(store.TypeOf("Count"), PreferenceType::Int);
    EXPECT_EQ(store.TypeOf("Volume"), PreferenceType::Float);
    EXPECT_EQ(store.TypeOf("Name"), PreferenceType::Text);
    EXPECT_EQ(store.TypeOf("Changed"), PreferenceType::Int);
    // The stored 3 is not converted to 3.0: a getter of another kind answers with the caller's
    // default, just as for an absent key.
    EXPECT_EQ(store.GetFloat("Count", -1.0f), -1.0f);
    EXPECT_EQ(store.GetInt("Volume", -1), -1);
    EXPECT_EQ(store.GetText("Count", "none"), "none");
    EXPECT_EQ(store.GetInt("Missing", 7), 7);
    EXPECT_EQ(store.GetText("Missing", "dflt"), "dflt");
    EXPECT_FALSE(store.TypeOf("Missing").has_value());
}

TEST_F(PreferenceStoreTest, DeletionsAreWrittenThrough) {
    {
        PreferenceStore store(File());
        store.SetInt("a", 1);
        store.SetInt("b", 2);
        EXPECT_TRUE(store.DeleteKey("a"));
        EXPECT_TRUE(store.DeleteKey("never there"));
    }
    {
        PreferenceStore store(File());
        EXPECT_FALSE(store.HasKey("a"));
        EXPECT_TRUE(store.HasKey("b"));
        EXPECT_TRUE(store.DeleteAll());
    }
    EXPECT_EQ(PreferenceStore(File()).Size(), 0u);
}

TEST_F(PreferenceStoreTest, ABatchWritesOnceWhenItEnds) {
    PreferenceStore store(File());
    store.SetInt("Quality", 1);
    const std::string before = testing::ReadFile(File());
    {
        PreferenceStore::Batch batch(store);
        // Inside a batch the result does not speak for the disk: it is true although the file
        // still holds 1.
        EXPECT_TRUE(store.SetInt("Quality", 2));
        EXPECT_TRUE(store.SetFloat("Text Speed", 0.5f));
        EXPECT_EQ(testing::ReadFile(File()), before);
    }
    PreferenceStore reopened(File());
    EXPECT_EQ(reopened.GetInt("Quality"), 2);
    EXPECT_EQ(reopened.GetFloat("Text Speed"), 0.5f);
}

TEST_F(PreferenceStoreTest, AFailedWriteLeavesTheOldFileWholeAndNoTemporaryBehind) {
    PreferenceStore store(File());
    ASSERT_TRUE(store.SetText("Save 1", "old slot"));
    const std::string before = testing::ReadFile(File());

    // Cap the size of files this process may write, so the write of the temporary file fails
    // partway through with EFBIG.
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    // By default SIGXFSZ ends the process; with the signal ignored, the oversized write returns an
    // error instead.
    rlimit previous{};
    getrlimit(RLIMIT_FSIZE, &previous);
    rlimit capped = previous;
    // The 4096 bytes leave room for the small existing file but not for the 100000 characters of
    // the new text. Only the soft limit is lowered, since an unprivileged process could not raise
    // the hard one again.
    capped.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &capped), 0);
    bool written;
    LogCapture log;
    { written = store.SetText("Save 2", std::string(100000, 'x')); }
    // The limit holds for the whole process, redirected test output included, so it is lifted
    // before the results are checked.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_TRUE(log.Contains("was not written", Log::Level::Error));
    EXPECT_EQ(testing::ReadFile(File()), before);
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        EXPECT_EQ(entry.path().filename(), "prefs.json") << "left behind: " << entry.path();
    EXPECT_EQ(PreferenceStore(File()).GetText("Save 1"), "old slot");

    // The value stays in memory and the next write that succeeds carries it.
    EXPECT_EQ(store.GetText("Save 2").size(), 100000u);
    // A save writes the whole store and not just the changed key, which is how the 100000
    // characters reach the disk now.
    ASSERT_TRUE(store.SetInt("Other", 1));
    EXPECT_EQ(PreferenceStore(File()).GetText("Save 2").size(), 100000u);
}

// One broken file: its text and the place the log must name. Text that does not parse is located
// as line:column, parsed JSON of the wrong shape by a JSON Pointer such as /values/a.
struct DamagedCase {
    const char* name;
    const char* text;
    const char* place;
};

// Names the case in test listings (gtest would print its bytes).
void PrintTo(const DamagedCase& c, std::ostream* out) {
    *out << c.name;
}

class PreferenceStoreDamaged : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(PreferenceStoreDamaged, IsReportedKeptAsideAndReplacedByAnEmptyStore) {
    testing::TempDir dir;
    const fs::path file = dir / "prefs.json";
    testing::WriteFile(file, GetParam().text);

    LogCapture log;
    PreferenceStore store(file);
    EXPECT_EQ(store.Size(), 0u);
    ASSERT_TRUE(store.DamagedCopy().has_value());
    EXPECT_EQ(testing::ReadFile(*store.DamagedCopy()), GetParam().text);
    EXPECT_EQ(store.DamagedCopy()->parent_path(), dir.Path());
    // rfind with start 0 can match at the beginning alone, which makes this a prefix test; the
    // rest of the name is left open.
    EXPECT_EQ(store.DamagedCopy()->filename().string().rfind("prefs.json.damaged-", 0), 0u);
    EXPECT_TRUE(log.Contains("is damaged", Log::Level::Error));
    EXPECT_TRUE(log.Contains(GetParam().place, Log::Level::Error));
    EXPECT_TRUE(log.Contains(store.DamagedCopy()->string(), Log::Level::Error));

    // The empty store works and its first write does not touch the copy kept aside.
    EXPECT_TRUE(store.SetInt("k", 1));
    EXPECT_EQ(testing::ReadFile(*store.DamagedCopy()), GetParam().text);
}

// In Truncated the second line has 12 characters, so the text ends at column 13. The key a/b
// appears as a~1b because JSON Pointer writes a slash inside a name as ~1. 4294967296 is 2 to the
// 32nd and does not fit an int, and 0.5x starts as a number but does not end as one.
INSTANTIATE_TEST_SUITE_P(
    Files, PreferenceStoreDamaged,
    ::testing::Values(
        DamagedCase{"Truncated", "{\"corvane-prefs\":1,\"values\":{\n\"a\":{\"int\":1", "2:13"},
        DamagedCase{"Empty", "", "1:1"}, DamagedCase{"NotAnObject", "[1,2]", "/"},
        DamagedCase{"UnknownVersion", "{\"corvane-prefs\":9,\"values\":{}}", "/corvane-prefs"},
        DamagedCase{"UnknownKind", "{\"corvane-prefs\":1,\"values\":{\"a\":{\"bool\":true}}}",
                    "/values/a"},
        DamagedCase{"IntOutOfRange",
                    "{\"corvane-prefs\":1,\"values\":{\"a/b\":{\"int\":4294967296}}}",
                    "/values/a~1b/int"},
        DamagedCase{"BadFloat", "{\"corvane-prefs\":1,\"values\":{\"v\":{\"float\":\"0.5x\"}}}",
                    "/values/v/float"}),
    [](const auto& info) { return std::string(info.param.name); });

// A store as a player's would be after a while: ten slots, a setting and an unlock, saved one
// change at a time so that the generation kept beside the file has all of them.
void WriteTenSlotStore(const fs::path& file) {
    // After the last call the file has Launches 2, and the generation before it, kept in
    // prefs.json.last-good, has 1. The other keys are equal in both, so Launches alone shows by
    // its value which of the two it was read from.
    PreferenceStore store(file);
    for (int slot = 0; slot < 10; ++slot)
        store.SetText("Save " + std::to_string(slot), "{\"slot\":" + std::to_string(slot) + "}");
    store.SetFloat("Volume", 0.75f);
    store.SetInt("Unlocked", 3);
    store.SetInt("Launches", 1);
    store.SetInt("Launches", 2);
}

// Changes the first match. A pattern that is not found is reported as a failure here, where the
// cause is plain, and the text comes back unchanged.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST(PreferenceStoreSalvage, DamageToAnyPartOfTheFileCostsOnlyWhatItTouches) {
    struct Case {
        const char* name;
        std::function<std::string(const std::string&)> damage;
        bool keepLastGood;
        std::vector<std::string> lost;      // keys gone afterwards
        std::vector<std::string> recovered; // keys taken from the last good generation
        const char* reported;               // part of the log line
    };
    const std::vector<Case> cases = {
        {"bad byte in a slot",
         [](auto& t) { return Replace(t, "\"slot\\\":3", "\"sl\xffot\\\":3"); },
         true,
         {},
         {"Save 3"},
         "line 6"},
        {"bad byte, no last good",
         [](auto& t) { return Replace(t, "\"slot\\\":3", "\"sl\xffot\\\":3"); },
         false,
         {"Save 3"},
         {},
         "line 6"},
        {"mistyped entry",
         [](auto& t) { return Replace(t, "{\"text\":\"{\\\"slot\\\":5}\"}", "{\"txt\":\"5\"}"); },
         true,
         {},
         {"Save 5"},
         "/values/Save 5: unknown value kind \"txt\""},
        {"wrong kind of value",
         [](auto& t) { return Replace(t, "{\"int\":3}", "{\"int\":\"3\"}"); },
         true,
         {},
         {"Unlocked"},
         "/values/Unlocked/int: not an integer"},
        {"broken header",
         [](auto& t) { return Replace(t, "\"corvane-prefs\":1", "\"corvane-prefs\":"); },
         true,
         {},
         {},
         "is damaged (1:"},
        {"missing version",
         [](auto& t) { return Replace(t, "\"corvane-prefs\":1,", ""); },
         true,
         {},
         {},
         "/corvane-prefs: missing format version"},
        {"broken key",
         [](auto& t) { return Replace(t, "\"Save 7\"", "\"Save 7"); },
         true,
         {},
         {"Save 7"},
         "line 10"},
        {"cut short",
         [](auto& t) { return t.substr(0, t.find("\"Volume\"") + 12); },
         true,
         {},
         {"Volume"},
         "line 14"},
        {"unknown version",
         [](auto& t) { return Replace(t, "\"corvane-prefs\":1", "\"corvane-prefs\":9"); },
         true,
         {},
         {"Launches", "Save 0", "Save 1", "Save 2", "Save 3", "Save 4", "Save 5", "Save 6",
          "Save 7", "Save 8", "Save 9", "Unlocked", "Volume"},
         "unknown format version 9"},
    };
    for (const Case& c : cases) {
        testing::TempDir dir;
        const fs::path file = dir / "prefs.json";
        WriteTenSlotStore(file);
        ASSERT_TRUE(fs::exists(dir / "prefs.json.last-good")) << c.name;
        if (!c.keepLastGood)
            fs::remove(dir / "prefs.json.last-good");
        const std::string damaged = c.damage(testing::ReadFile(file));
        testing::WriteFile(file, damaged);

        LogCapture log;
        {
            PreferenceStore store(file);
            ASSERT_TRUE(store.DamagedCopy().has_value()) << c.name;
            // The copy must match the damaged bytes, not the repaired content that prefs.json
            // holds by now.
            EXPECT_EQ(testing::ReadFile(*store.DamagedCopy()), damaged) << c.name;
            EXPECT_TRUE(log.Contains(c.reported, Log::Level::Error)) << c.name;
            for (const std::string& key : c.recovered)
                EXPECT_TRUE(
                    log.Contains("recovered from the last good generation", Log::Level::Error) &&
                    log.Contains(key, Log::Level::Error))
                    << c.name << ": " << key;
        }
        // What survives is on disk again, so the next start reads it without complaint.
        LogCapture reopenedLog;
        PreferenceStore store(file);
        EXPECT_FALSE(store.DamagedCopy().has_value()) << c.name;
        for (int slot = 0; slot < 10; ++slot) {
            const std::string key = "Save " + std::to_string(slot);
            bool lost = std::find(c.lost.begin(), c.lost.end(), key) != c.lost.end();
            EXPECT_EQ(store.GetText(key), lost ? "" : "{\"slot\":" + std::to_string(slot) + "}")
                << c.name << ": " << key;
        }
        EXPECT_EQ(store.GetFloat("Volume"), 0.75f) << c.name;
        EXPECT_EQ(store.GetInt("Unlocked"), 3) << c.name;
        // Taken from the generation before the last save, the launch count is one behind.
        const bool launchesRecovered =
            std::find(c.recovered.begin(), c.recovered.end(), "Launches") != c.recovered.end();
        EXPECT_EQ(store.GetInt("Launches"), launchesRecovered ? 1 : 2) << c.name;
    }
}

TEST_F(PreferenceStoreTest, TemporaryFilesOfInterruptedSavesAreRemovedAtStart) {
    // A process that has ended: its temporary files can belong to no save in progress.
    pid_t gone = ::fork();
    // _exit leaves without running exit handlers or flushing the output buffers that the child has
    // copied from the test process.
    if (gone == 0)
        ::_exit(0);
    // After a failed fork, waitpid would get -1 and wait for some other child, so the test stops
    // here. Waiting also removes the zombie, after which the pid no longer names this child.
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    // The parent serves as a process that is alive and is not the test itself.
    const std::string dead = std::to_string(gone), alive = std::to_string(::getppid());
    struct Case {
        std::string name;
        bool removed;
    };
    // The names to be removed consist of the store's file or its last-good file, then .tmp-, then
    // the number of an ended process. Extra characters before or after, or no number at all, mean
    // that the file is left alone.
    const std::vector<Case> cases = {
        {"prefs.json.tmp-" + dead, true},           {"prefs.json.last-good.tmp-" + dead, true},
        {"prefs.json.tmp-" + alive, false}, // a save going on in another process
        {"prefs.json.tmp-" + dead + "x", false},    {"prefs.json.tmp-", false},
        {"prefs.json.tmp-" + dead + ".bak", false}, {"other.json.tmp-" + dead, false},
        {"notes-prefs.json.tmp-" + dead, false},
    };
    // The files must be there before the store is constructed, because the removal happens at that
    // point.
    for (const Case& c : cases)
        testing::WriteFile(dir / c.name, "{}");
    PreferenceStore store(File());
    for (const Case& c : cases)
        EXPECT_EQ(fs::exists(dir / c.name), !c.removed) << c.name;
}

TEST_F(PreferenceStoreTest, AFileThatCannotBeReadIsNeverOverwritten) {
    fs::create_directories(File()); // a directory where the file should be
    LogCapture log;
    PreferenceStore store(File());
    EXPECT_TRUE(log.Contains("cannot be read", Log::Level::Error));
    // The set reports failure but still takes effect in memory, as the next check shows.
    EXPECT_FALSE(store.SetInt("k", 1));
    EXPECT_EQ(store.GetInt("k"), 1);
    EXPECT_TRUE(fs::is_directory(File()));
}

TEST_F(PreferenceStoreTest, TextThatIsNotUtf8IsRefusedAndChangesNothing) {
    PreferenceStore store(File());
    store.SetText("Name", "kept");
    // 0xff occurs nowhere in UTF-8, and the 0xc3 below begins a two-byte sequence that is not
    // completed. Keys are checked like texts.
    EXPECT_THROW(store.SetText("Name", "\xff\xfe"), std::invalid_argument);
    EXPECT_THROW(store.SetInt("\xc3", 1), std::invalid_argument);
    EXPECT_EQ(store.GetText("Name"), "kept");
    EXPECT_EQ(PreferenceStore(File()).GetText("Name"), "kept");
}

// Sets an environment variable, or unsets it for a null value, and puts the old state back on
// destruction. The name is kept as a pointer, so it must outlive the object; the callers pass
// literals.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied because a later setenv may invalidate what getenv returned. An
        // empty optional marks a variable that was not set, which differs from one set to an empty
        // string.
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(PreferenceStorePath, LivesUnderTheUsersDataDirectoryPerContent) {
    {
        ScopedEnv xdg("XDG_DATA_HOME", "/data/home");
        EXPECT_EQ(PreferenceStore::DefaultPath("demo"), "/data/home/corvane/demo/prefs.json");
        // The space and both slashes become underscores while the dots stay, so the id remains a
        // single folder name. An id of just .. gets an underscore in front, or it would name the
        // parent folder.
        EXPECT_EQ(PreferenceStore::DefaultPath("my game/../x"),
                  "/data/home/corvane/my_game_.._x/prefs.json");
        EXPECT_EQ(PreferenceStore::DefaultPath(".."), "/data/home/corvane/_../prefs.json");
    }
    ScopedEnv home("HOME", "/home/player");
    // An absent, an empty and a relative XDG_DATA_HOME all fall back to HOME. The cast gives the
    // list one element type; a bare nullptr beside string literals would not compile.
    for (const char* xdg : {static_cast<const char*>(nullptr), "", "relative/dir"}) {
        ScopedEnv unset("XDG_DATA_HOME", xdg);
        EXPECT_EQ(PreferenceStore::DefaultPath("demo"),
                  "/home/player/.local/share/corvane/demo/prefs.json");
    }
}

} // namespace
} // namespace corvane
