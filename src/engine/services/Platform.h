#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace corvane {

/// A moment of local wall-clock time, broken into its fields.
struct LocalDateTime {
    int year = 1970;     ///< four digits, e.g. 2026
    int month = 1;       ///< 1 to 12
    int day = 1;         ///< 1 to 31
    int hour = 0;        ///< 0 to 23
    int minute = 0;      ///< 0 to 59
    int second = 0;      ///< 0 to 60 (leap second)
    int millisecond = 0; ///< 0 to 999
    int weekday = 4;     ///< days since Sunday, 0 to 6

    /// Formats the moment with strftime conversions ("%m/%d/%Y - %H:%M" gives
    /// "12/23/2026 - 02:56"). The moment carries no time zone: "%z" and "%Z" give nothing useful.
    ///
    /// \returns the formatted text; "" when `pattern` is empty.
    std::string Format(std::string_view pattern) const;
};

/// Questions about the machine the game runs on and the few actions it asks of it. All static;
/// the quit flag and the address opener are process-wide.
class Platform {
public:
    /// Whether the game runs on a phone or tablet. This build is a desktop one: always false.
    static bool IsMobilePlatform() { return false; }

    /// Whether the game runs inside a web browser's player (the build made with Emscripten).
    static bool IsWebPlayer() {
#ifdef __EMSCRIPTEN__
        return true;
#else
        return false;
#endif
    }

    /// Tells the platform that files under the user's data folder changed. The web player copies
    /// them into the browser's persistent storage (a failure, such as a full store, is shown on
    /// the page and logged to its console); files on a desktop are there already.
    static void StorageWritten();

    /// Whether this is a debug build (compiled without NDEBUG).
    static bool IsDebugBuild() {
#ifdef NDEBUG
        return false;
#else
        return true;
#endif
    }

    /// The operating system's name of the user running the game: the account's login name, or
    /// $USER, or $LOGNAME when the account database has none.
    ///
    /// \returns the name; "" when nothing knows it.
    static std::string UserName();

    /// The current local date and time.
    static LocalDateTime Now();

    /// Receives the addresses that `OpenUrl` accepted; the default hands them to `xdg-open`.
    using UrlOpener = std::function<bool(const std::string& url)>;

    /// Asks the system's browser to open an address. Only "http://" and "https://" addresses
    /// without spaces or control characters are accepted; the address is passed to the opener as
    /// one argument, never through a shell. Does not wait for the browser.
    ///
    /// \returns true when the opener started; false when the address was refused (logged) or the
    ///          opener could not start.
    static bool OpenUrl(std::string_view url);

    /// Replaces the opener (headless runs and tests record addresses instead of starting a
    /// browser); an empty function restores `xdg-open`.
    ///
    /// \returns the opener installed before (empty for the default).
    static UrlOpener SetUrlOpener(UrlOpener opener);

    /// Whether `OpenUrl` would accept `url`.
    static bool IsOpenableUrl(std::string_view url);

    /// Starts `xdg-open url` (found on PATH) in its own session and returns without waiting for
    /// it; a background thread reaps it when it ends. Used by the default opener.
    ///
    /// \returns true when the program could be started; false (logged) when it was not found or
    ///          could not be run.
    static bool LaunchXdgOpen(const std::string& url);

    /// Asks the application to end; the main loop ends the run after the current frame.
    static void RequestQuit();

    /// Whether quitting has been asked for.
    static bool QuitRequested();

    /// Forgets a quit request (for a fresh run in the same process).
    static void ClearQuitRequest();

    /// The process's resident memory (what it occupies in RAM now), in bytes; 0 when the system
    /// does not say.
    static size_t ResidentBytes();
};

} // namespace corvane
