#include "engine/services/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include <csignal>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace corvane {

namespace {

std::string Describe(const char* step, const std::filesystem::path& path) {
    return std::string(step) + " " + path.string() + ": " + std::strerror(errno);
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(std::size_t(written));
    }
    return true;
}

} // namespace

std::filesystem::path AtomicTemporaryName(const std::filesystem::path& file, long pid) {
    std::filesystem::path temporary = file;
    temporary += ".tmp-" + std::to_string(pid);
    return temporary;
}

std::vector<std::filesystem::path> RemoveStaleTemporaries(const std::filesystem::path& file) {
    std::vector<std::filesystem::path> removed;
    std::filesystem::path directory = file.parent_path();
    if (directory.empty())
        directory = ".";
    const std::string prefix = file.filename().string() + ".tmp-";
    std::error_code error;
    for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string digits = name.substr(prefix.size());
        if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const long pid = std::stol(digits);
        // Signal 0 only asks whether the process exists; EPERM means it does, as someone else's.
        if (pid == ::getpid() || pid <= 0 || ::kill(pid_t(pid), 0) == 0 || errno == EPERM)
            continue;
        std::error_code removeError;
        if (it->is_regular_file(removeError) && std::filesystem::remove(it->path(), removeError))
            removed.push_back(it->path());
    }
    return removed;
}

bool WriteFileAtomically(const std::filesystem::path& file, std::string_view data,
                         std::string& failure, const std::filesystem::path& previous) {
    std::filesystem::path directory = file.parent_path();
    if (directory.empty())
        directory = ".";
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error) {
        failure = "cannot create " + directory.string() + ": " + error.message();
        return false;
    }

    // The process id keeps two processes writing the same store from sharing a temporary file.
    std::filesystem::path temporary = AtomicTemporaryName(file, ::getpid());

    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        failure = Describe("cannot create", temporary);
        return false;
    }
    auto abandon = [&](const char* step) {
        failure = Describe(step, temporary);
        ::close(fd);
        ::unlink(temporary.c_str());
        return false;
    };
    if (!WriteAll(fd, data))
        return abandon("cannot write");
    if (::fsync(fd) != 0)
        return abandon("cannot flush");
    if (::close(fd) != 0) {
        failure = Describe("cannot close", temporary);
        ::unlink(temporary.c_str());
        return false;
    }
    if (!previous.empty()) {
        // The old file becomes the previous generation by a second name, put in place as
        // atomically as the new file is. Without an old file (or where links cannot be made)
        // the previous generation stays what it was; the new contents matter more.
        std::filesystem::path link = AtomicTemporaryName(previous, ::getpid());
        ::unlink(link.c_str());
        if (::link(file.c_str(), link.c_str()) == 0 &&
            ::rename(link.c_str(), previous.c_str()) != 0)
            ::unlink(link.c_str());
    }
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        failure = Describe("cannot rename over", file);
        ::unlink(temporary.c_str());
        return false;
    }
    // Without this the rename itself may not survive a power cut.
    int dirFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        int synced = ::fsync(dirFd);
        ::close(dirFd);
        if (synced != 0) {
            failure = Describe("cannot flush directory", directory);
            return false;
        }
    }
    return true;
}

} // namespace corvane
