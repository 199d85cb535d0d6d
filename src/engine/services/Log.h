#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

/// The debug log: one line per message, to standard error and, when opened, to a log file. Tests
/// and tools can take the messages through a capture hook instead of standard error. Safe to call
/// from any thread; lines never interleave.
class Log {
public:
    enum class Level { Info, Warn, Error };

    /// Receives every message while installed (instead of standard error).
    using Sink = std::function<void(Level level, std::string_view message)>;

    /// Writes an informational message.
    static void Info(std::string_view message);
    /// Writes a warning.
    static void Warn(std::string_view message);
    /// Writes an error.
    static void Error(std::string_view message);
    /// Writes a message at the given level.
    static void Write(Level level, std::string_view message);

    /// Writes `message` the first time `key` is seen in this run and ignores later calls with the
    /// same key, for faults that would otherwise repeat every frame.
    ///
    /// \returns true when the message was written now.
    static bool Once(std::string_view key, std::string_view message, Level level = Level::Warn);

    /// Forgets the keys seen by `Once` (for a fresh run in the same process).
    static void ResetOnce();

    /// Also writes every later message to `file` (appending, created when missing); replaces the
    /// file opened before. An empty path closes the log file.
    ///
    /// \returns false (with the reason written to standard error) when the file cannot be opened.
    static bool OpenFile(const std::filesystem::path& file);

    /// Installs `sink` to receive every message instead of standard error (the log file still gets
    /// them); an empty sink restores standard error.
    ///
    /// \returns the sink installed before.
    static Sink SetSink(Sink sink);

    /// Whether standard error is a terminal a person watches (and no sink takes the messages).
    static bool OnTerminal();

    /// Sets one part of the status line: a single line at the bottom of a terminal, redrawn in
    /// place (at most ten times a second) and kept below the log lines, for progress that would
    /// flood a log. Parts are shown in the order of their first use, joined by " | "; an empty
    /// text removes a part. Nothing is written when standard error is not a terminal.
    static void Status(std::string_view part, std::string_view text);

    /// Takes the status line off the terminal and forgets its parts.
    static void ClearStatus();

    /// The text of a level as it prefixes a line: "info", "warn" or "error".
    static std::string_view NameOf(Level level);
};

/// Collects log messages while it lives (and keeps them off standard error), then puts back the
/// sink that was there before. For tests.
class LogCapture {
public:
    struct Entry {
        Log::Level level;
        std::string message;
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    /// The messages written since the capture began, in order.
    const std::vector<Entry>& Entries() const { return entries_; }

    /// Whether some message of at least `level` contains `fragment`.
    bool Contains(std::string_view fragment, Log::Level level = Log::Level::Info) const;

private:
    std::vector<Entry> entries_;
    Log::Sink previous_;
};

} // namespace corvane
