/*
 * Wraps the operating system calls the game needs: local time and its formatting, the user's name,
 * opening web addresses, the quit request and memory use. OpenUrl checks an address with
 * IsOpenableUrl, then hands it to the replaceable opener or, when none is set, to LaunchXdgOpen.
 * That starts a separate process, or opens a tab in an Emscripten build. The opener and the quit
 * flag are process-wide; just the flag is atomic.
 */
#include "engine/services/Platform.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/services/Log.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace corvane {

namespace {

std::atomic<bool> quitRequested{false};

Platform::UrlOpener& Opener() {
    static Platform::UrlOpener opener;
    return opener;
}

// `prefix` must be given in lower case, as only the characters of `text` are folded. The folding
// covers A to Z and does not depend on the locale.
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
    // struct tm counts years from 1900 and months from 0, so 2026 becomes 126 and December 11.
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    parts.tm_wday = weekday;
    // A negative value says that it is unknown whether daylight saving time applies.
    parts.tm_isdst = -1;
    std::string format(pattern);
    // For "%p" in a locale without AM/PM texts the result is empty: the buffer starts at 2 * 4 +
    // 64 = 72 bytes and grows to 288, 1152 and 4608. The last exceeds the limit of 2 * 64 + 4096 =
    // 4224, so "" is returned and the loop ends.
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
    // sysconf gives -1 when the system states no size; 16384 bytes are used then.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? std::size_t(size) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    // getpwuid_r also returns 0 when there is no entry for the user, leaving `result` null, hence
    // the separate test. pw_name points into `buffer`; the returned string copies it before the
    // buffer goes away.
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
    // Subtracting the whole seconds leaves the part below one second: 1500 ms since the epoch
    // gives 1500 - 1000 = 500. Before the epoch the remainder can be negative, and is set to 0
    // further down.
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
    // A scheme with nothing after it is refused.
    if (url.size() == schemeLength)
        return false;
    // The cast matters where char is signed: bytes of 0x80 and above, as in UTF-8 text, would
    // otherwise be negative and be refused as control characters.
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

void Platform::StorageWritten() {
#ifdef __EMSCRIPTEN__
    // Calls the page's hook if it has defined one; without it nothing happens.
    EM_ASM({
        if (Module.corvaneStorageWritten)
            Module.corvaneStorageWritten();
    });
#endif
}

bool Platform::LaunchXdgOpen(const std::string& url) {
#ifdef __EMSCRIPTEN__
    // The page has no programs to start: the browser opens the address in a new tab.
    EM_ASM({ window.open(UTF8ToString($0), "_blank", "noopener"); }, url.c_str());
    return true;
#endif
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    // Input and output go to /dev/null, so the browser neither reads from nor prints to the game's
    // terminal. Standard error is inherited.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_init(&attributes);
    // Its own session, so that a terminal's Ctrl-C meant for the game does not reach the browser.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);

    // posix_spawnp takes non-const char pointers, so the arguments live in local strings that can
    // be pointed into. The null pointer ends the list.
    std::string program = "xdg-open";
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t child = 0;
    // posix_spawnp returns the error number itself, which is why strerror is given `failure` and
    // not errno.
    int failure = posix_spawnp(&child, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failure != 0) {
        Log::Error("cannot open address: xdg-open: " + std::string(std::strerror(failure)));
        return false;
    }
    // xdg-open may run as long as the browser; reap it whenever it ends without holding anyone up.
    std::thread([child] {
        int status;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

void Platform::RequestQuit() {
    // Stays set until ClearQuitRequest, however often it is read.
    quitRequested = true;
}
bool Platform::QuitRequested() {
    return quitRequested;
}
void Platform::ClearQuitRequest() {
    quitRequested = false;
}

size_t Platform::ResidentBytes() {
    // The second number of statm is the resident set, in pages.
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return 0;
    unsigned long long size = 0, resident = 0;
    const bool read = std::fscanf(statm, "%llu %llu", &size, &resident) == 2;
    std::fclose(statm);
    const long page = ::sysconf(_SC_PAGESIZE);
    // 2500 resident pages of 4096 bytes give 10240000. A line that does not parse or an unknown
    // page size gives 0.
    return read && page > 0 ? size_t(resident) * size_t(page) : 0;
}

} // namespace corvane
