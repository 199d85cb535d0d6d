/*
 * Checks what Platform takes from the desktop: opening addresses, the clock, the quit flag and the
 * user name. No browser is started, because addresses go either to a recording callback or to a
 * small xdg-open script that is found through PATH. The callback, PATH and the quit flag belong to
 * the whole process, so the tests put back or clear what they change.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "engine/services/Log.h"
#include "engine/services/Platform.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace corvane {
namespace {

TEST(Platform, OnlyPlainHttpAndHttpsAddressesAreOpened) {
    struct Case {
        const char* url;
        bool openable;
    };
    // Accepted are http and https, in upper or lower case, with something after the slashes. Shell
    // characters such as ; and $ may appear in an address, but a space or a line break may not.
    const Case cases[] = {
        {"https://example.com/page?q=1#x", true},
        {"HTTP://example.com", true},
        {"http://example.com/a;b&c|d$(e)`f`", true},
        {"https://", false},
        {"ftp://example.com", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"example.com", false},
        {"-https://example.com", false},
        {"https://example.com/a b", false},
        {"https://example.com/\n--help", false},
        {"", false},
    };
    std::vector<std::string> opened;
    // The callback refers to the local list, so the previous opener has to be back before this
    // test returns.
    auto previous = Platform::SetUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    LogCapture log;
    for (const Case& c : cases) {
        EXPECT_EQ(Platform::IsOpenableUrl(c.url), c.openable) << c.url;
        // The callback reports success, so a false result here comes from the check of the
        // address.
        EXPECT_EQ(Platform::OpenUrl(c.url), c.openable) << c.url;
    }
    Platform::SetUrlOpener(previous);
    EXPECT_EQ(opened,
              (std::vector<std::string>{"https://example.com/page?q=1#x", "HTTP://example.com",
                                        "http://example.com/a;b&c|d$(e)`f`"}));
    EXPECT_TRUE(log.Contains("refused", Log::Level::Warn));
}

TEST(Platform, XdgOpenGetsTheAddressAsOneArgumentWithoutAShell) {
    testing::TempDir dir;
    const fs::path record = dir / "argv.txt";
    const fs::path program = dir / "bin/xdg-open";
    // The script writes the argument count and the first argument to a .part file and renames it
    // when done. The wait below looks for the final name, so it cannot find a half-written record.
    testing::WriteFile(program, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" + record.string() +
                                    ".part'\nmv '" + record.string() + ".part' '" +
                                    record.string() + "'\n");
    fs::permissions(program, fs::perms::owner_all);
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The old PATH stays behind the new folder because the script itself needs mv from there.
    setenv("PATH", (program.parent_path().string() + ":" + oldPath).c_str(), 1);

    const std::string url = "https://example.com/?q=$(touch pwned);x`id`&y|z";
    bool started = Platform::LaunchXdgOpen(url);
    // Restored before the assertion, which would otherwise leave the test early with the changed
    // PATH.
    setenv("PATH", oldPath.c_str(), 1);
    ASSERT_TRUE(started);

    // The opener runs detached; give it a moment to leave its record.
    for (int i = 0; i < 500 && !fs::exists(record); ++i)
        usleep(10000);
    // One argument, byte for byte: a shell would have split, expanded or run parts of it.
    EXPECT_EQ(testing::ReadFile(record), "1\n" + url + "\n");
}

TEST(Platform, AMissingXdgOpenIsReportedAsNotStarted) {
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    testing::TempDir empty;
    // With an empty folder as the whole PATH, no xdg-open can be found.
    setenv("PATH", empty.Path().c_str(), 1);
    LogCapture log;
    bool started = Platform::LaunchXdgOpen("https://example.com");
    setenv("PATH", oldPath.c_str(), 1);
    EXPECT_FALSE(started);
    EXPECT_TRUE(log.Contains("xdg-open", Log::Level::Error));
}

TEST(Platform, LocalDateTimeFormatsAsSaveSlotsShowIt) {
    LocalDateTime moment;
    moment.year = 2026;
    moment.month = 3;
    moment.day = 7;
    moment.hour = 9;
    moment.minute = 5;
    moment.second = 30;
    EXPECT_EQ(moment.Format("%m/%d/%Y - %H:%M"), "03/07/2026 - 09:05");
    EXPECT_EQ(moment.Format(""), "");

    // The clock is live, so ranges are checked instead of exact values.
    LocalDateTime now = Platform::Now();
    EXPECT_GE(now.year, 2024);
    EXPECT_TRUE(now.month >= 1 && now.month <= 12 && now.day >= 1 && now.day <= 31);
    EXPECT_TRUE(now.millisecond >= 0 && now.millisecond < 1000);
}

TEST(Platform, AQuitRequestStaysUntilCleared) {
    Platform::ClearQuitRequest();
    EXPECT_FALSE(Platform::QuitRequested());
    Platform::RequestQuit();
    EXPECT_TRUE(Platform::QuitRequested());
    Platform::ClearQuitRequest();
    EXPECT_FALSE(Platform::QuitRequested());
}

TEST(Platform, TheUserNameIsKnownOnThisDesktop) {
    EXPECT_FALSE(Platform::UserName().empty());
    EXPECT_FALSE(Platform::IsMobilePlatform());
    EXPECT_FALSE(Platform::IsWebPlayer());
}

} // namespace
} // namespace corvane
