/*
 * Sends each message to the log file, if one is open, and then either to the installed sink or to
 * standard error, where a status line may have to be erased and redrawn around it. All of this
 * works on one process-wide LogState guarded by its mutex. The mutex is not recursive, so
 * functions that call one another through the public interface release it first. LogCapture builds
 * on SetSink to gather messages for a while.
 */
#include "engine/services/Log.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <unistd.h>
#include <vector>

namespace corvane {

namespace {

struct LogState {
    std::mutex mutex;
    std::FILE* file = nullptr;
    Log::Sink sink;
    std::set<std::string, std::less<>> onceKeys;
    // A vector rather than a map, so that parts keep the order in which they were first set.
    std::vector<std::pair<std::string, std::string>> status; // parts of the status line
    bool statusShown = false;
    std::chrono::steady_clock::time_point statusDrawn;
};

std::string StatusText(const LogState& state) {
    std::string text;
    for (const auto& [part, value] : state.status)
        text += (text.empty() ? "" : " | ") + value;
    return text;
}

// Redraws the status line in place; the caller holds the lock.
void DrawStatus(LogState& state) {
    // "\r" returns to the start of the line and "\033[K" erases from there to its end, so a
    // shorter text leaves no remains of a longer one.
    std::string text = "\r\033[K" + StatusText(state);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
    // With no parts left, the draw has just blanked the line, and it no longer counts as shown.
    state.statusShown = !state.status.empty();
    state.statusDrawn = std::chrono::steady_clock::now();
}

LogState& State() {
    // Built on first use, so logging also works from the initialisers of other static objects.
    static LogState state;
    return state;
}

void WriteLine(std::FILE* out, Log::Level level, std::string_view message) {
    std::string line = "[";
    line += Log::NameOf(level);
    line += "] ";
    line += message;
    line += '\n';
    // The line goes out in one write while the caller holds the lock, which keeps messages from
    // mixing. The flush that follows means a later crash does not lose the line in a buffer.
    std::fwrite(line.data(), 1, line.size(), out);
    std::fflush(out);
}

} // namespace

std::string_view Log::NameOf(Level level) {
    switch (level) {
    case Level::Info:
        return "info";
    case Level::Warn:
        return "warn";
    case Level::Error:
        return "error";
    }
    return "log";
}

void Log::Info(std::string_view message) {
    Write(Level::Info, message);
}
void Log::Warn(std::string_view message) {
    Write(Level::Warn, message);
}
void Log::Error(std::string_view message) {
    Write(Level::Error, message);
}

void Log::Write(Level level, std::string_view message) {
    LogState& state = State();
    Sink sink;
    {
        std::lock_guard lock(state.mutex);
        if (state.file)
            WriteLine(state.file, level, message);
        if (!state.sink) {
            // A log line goes above the status line, which is drawn again below it.
            if (state.statusShown)
                std::fputs("\r\033[K", stderr);
            WriteLine(stderr, level, message);
            if (state.statusShown)
                DrawStatus(state);
            return;
        }
        // The copy keeps the callable alive if another thread replaces the sink before the call
        // below.
        sink = state.sink;
    }
    // Outside the lock, so that a sink may itself log.
    sink(level, message);
}

bool Log::Once(std::string_view key, std::string_view message, Level level) {
    {
        // The key is recorded in the same locked step that tests it, so of several threads using
        // one key just one gets through. The inner scope ends before Write, which takes the same
        // mutex.
        LogState& state = State();
        std::lock_guard lock(state.mutex);
        if (!state.onceKeys.emplace(key).second)
            return false;
    }
    Write(level, message);
    return true;
}

void Log::ResetOnce() {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    state.onceKeys.clear();
}

bool Log::OpenFile(const std::filesystem::path& file) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    // The old file is closed before the new one is tried; if that fails, no log file is open
    // afterwards.
    if (state.file) {
        std::fclose(state.file);
        state.file = nullptr;
    }
    if (file.empty())
        return true;
    state.file = std::fopen(file.c_str(), "a");
    if (!state.file) {
        std::string reason = "cannot open log file " + file.string() + ": " + std::strerror(errno);
        // Written directly because Log::Error would try to take the mutex already held here.
        WriteLine(stderr, Level::Error, reason);
        return false;
    }
    return true;
}

bool Log::OnTerminal() {
    static const bool terminal = ::isatty(STDERR_FILENO) == 1;
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    return terminal && !state.sink;
}

void Log::Status(std::string_view part, std::string_view text) {
    // Has to come before the lock below, since OnTerminal takes the same mutex itself.
    if (!OnTerminal())
        return;
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    auto it = std::find_if(state.status.begin(), state.status.end(),
                           [&](const auto& p) { return p.first == part; });
    if (text.empty()) {
        if (it != state.status.end())
            state.status.erase(it);
    } else if (it == state.status.end()) {
        state.status.emplace_back(std::string(part), std::string(text));
    } else {
        it->second = text;
    }
    // The new text is stored either way, but drawn at once only if no line is showing or the last
    // draw is over 100 ms old. An update 40 ms after a draw waits for the next draw, which a log
    // line can also bring about.
    if (!state.statusShown ||
        std::chrono::steady_clock::now() - state.statusDrawn > std::chrono::milliseconds(100))
        DrawStatus(state);
}

void Log::ClearStatus() {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    if (state.statusShown) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
    }
    state.status.clear();
    state.statusShown = false;
}

Log::Sink Log::SetSink(Sink sink) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    // After the swap the parameter holds the previous sink, which is returned.
    std::swap(state.sink, sink);
    return sink;
}

LogCapture::LogCapture() {
    // The sink captures `this`, so the object must stay at its address while installed; this is
    // why copying is deleted.
    previous_ = Log::SetSink([this](Log::Level level, std::string_view message) {
        entries_.push_back({level, std::string(message)});
    });
}

LogCapture::~LogCapture() {
    // Puts back what was installed when this capture began, so nested captures have to end in the
    // reverse order of their creation.
    Log::SetSink(std::move(previous_));
}

bool LogCapture::Contains(std::string_view fragment, Log::Level level) const {
    // Levels compare in the order they are declared: Info accepts all three, Warn accepts warnings
    // and errors.
    for (const Entry& entry : entries_)
        if (entry.level >= level && entry.message.find(fragment) != std::string::npos)
            return true;
    return false;
}

} // namespace corvane
