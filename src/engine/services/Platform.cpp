#include "engine/services/Platform.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/services/Log.h"

namespace corvane {

namespace {

std::atomic<bool> quitRequested{false};

Platform::UrlOpener& Opener() {
    static Platform::UrlOpener opener;
    return opener;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

} // namespace

std::string LocalDateTime::Format(std::string_view pattern) const {
    if (pattern.empty())
        return "";
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    parts.tm_wday = weekday;
    parts.tm_isdst = -1;
    std::string format(pattern);
    std::vector<char> buffer(format.size() * 4 + 64);
    while (true) {
        std::size_t length = std::strftime(buffer.data(), buffer.size(), format.c_str(), &parts);
        // strftime returns 0 both for "too small" and for an empty result; grow a few times, then
        // accept the empty result.
        if (length > 0 || buffer.size() > format.size() * 64 + 4096)
            return std::string(buffer.data(), length);
        buffer.resize(buffer.size() * 4);
    }
}

std::string Platform::UserName() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? std::size_t(size) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result &&
        result->pw_name && *result->pw_name)
        return result->pw_name;
    for (const char* variable : {"USER", "LOGNAME"})
        if (const char* value = std::getenv(variable); value && *value)
            return value;
    return "";
}

LocalDateTime Platform::Now() {
    auto now = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm parts{};
    localtime_r(&seconds, &parts);
    auto sinceEpoch = now.time_since_epoch();
    auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch) -
                  std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch);
    LocalDateTime moment;
    moment.year = parts.tm_year + 1900;
    moment.month = parts.tm_mon + 1;
    moment.day = parts.tm_mday;
    moment.hour = parts.tm_hour;
    moment.minute = parts.tm_min;
    moment.second = parts.tm_sec;
    moment.millisecond = int(millis.count() < 0 ? 0 : millis.count());
    moment.weekday = parts.tm_wday;
    return moment;
}

bool Platform::IsOpenableUrl(std::string_view url) {
    std::size_t schemeLength;
    if (StartsWithIgnoringCase(url, "https://"))
        schemeLength = 8;
    else if (StartsWithIgnoringCase(url, "http://"))
        schemeLength = 7;
    else
        return false;
    if (url.size() == schemeLength)
        return false;
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
            return false;
    return true;
}

bool Platform::OpenUrl(std::string_view url) {
    if (!IsOpenableUrl(url)) {
        Log::Warn("refused to open \"" + std::string(url) +
                  "\": only http and https addresses without spaces are opened");
        return false;
    }
    std::string address(url);
    if (Opener())
        return Opener()(address);
    return LaunchXdgOpen(address);
}

Platform::UrlOpener Platform::SetUrlOpener(UrlOpener opener) {
    std::swap(Opener(), opener);
    return opener;
}

bool Platform::LaunchXdgOpen(const std::string& url) {
    // The grandchild runs xdg-open and is adopted by init, so nobody has to reap it later; a
    // close-on-exec pipe tells whether exec succeeded without waiting for the browser.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        Log::Error(std::string("cannot open address: pipe failed: ") + std::strerror(errno));
        return false;
    }
    pid_t child = fork();
    if (child < 0) {
        close(report[0]);
        close(report[1]);
        Log::Error(std::string("cannot open address: fork failed: ") + std::strerror(errno));
        return false;
    }
    if (child == 0) {
        close(report[0]);
        pid_t grandchild = fork();
        if (grandchild == 0) {
            setsid();
            int devnull = open("/dev/null", O_RDWR);
            if (devnull >= 0) {
                dup2(devnull, STDIN_FILENO);
                dup2(devnull, STDOUT_FILENO);
            }
            char program[] = "xdg-open";
            std::vector<char> argument(url.begin(), url.end());
            argument.push_back('\0');
            char* argv[] = {program, argument.data(), nullptr};
            execvp(program, argv);
            int failure = errno;
            [[maybe_unused]] ssize_t written = write(report[1], &failure, sizeof failure);
            _exit(127);
        }
        _exit(grandchild < 0 ? 1 : 0);
    }
    close(report[1]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int failure = 0;
    ssize_t got;
    do {
        got = read(report[0], &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        Log::Error("cannot open address: could not start a process");
        return false;
    }
    if (got > 0) {
        Log::Error(std::string("cannot open address: xdg-open: ") + std::strerror(failure));
        return false;
    }
    return true;
}

void Platform::RequestQuit() { quitRequested = true; }
bool Platform::QuitRequested() { return quitRequested; }
void Platform::ClearQuitRequest() { quitRequested = false; }

} // namespace corvane
