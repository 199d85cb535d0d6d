#pragma once
// The program run headless in a child process, as a player's machine would start it: its own
// output silenced, its peak resident memory and the last event of its transcript read back.

#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace corvane::bench {

struct HeadlessRun {
    bool succeeded = false; // it ran and exited with 0
    long peakKiB = 0;       // its peak resident memory
};

/// Runs the program with `args` (its own path first) on the offscreen video and dummy audio
/// drivers and waits for it.
inline HeadlessRun RunHeadless(const std::vector<std::string>& args) {
    std::vector<std::string> copies = args;
    std::vector<char*> argv;
    for (std::string& arg : copies)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    HeadlessRun result;
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (!::freopen("/dev/null", "w", stdout) || !::freopen("/dev/null", "w", stderr))
            ::_exit(126);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    result.succeeded = child > 0 && ::wait4(child, &status, 0, &usage) == child &&
                       WIFEXITED(status) && WEXITSTATUS(status) == 0;
    result.peakKiB = usage.ru_maxrss;
    return result;
}

/// The last line of a transcript that is not empty: the run's end event.
inline std::string LastEvent(const std::string& transcript) {
    std::ifstream in(transcript);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty())
            last = line;
    return last;
}

} // namespace corvane::bench
