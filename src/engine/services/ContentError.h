#pragma once
// A fault in authored content: a file that does not parse, a field of the wrong kind, a name
// that does not resolve. It always carries the file and the place inside it so that an author
// can go straight to the mistake; the app turns it into exit code 3.

#include <stdexcept>
#include <string>

namespace corvane {

struct ContentError : std::runtime_error {
    /// @param file  the content file at fault (as the author knows it, e.g. relative to the root)
    /// @param place a JSON pointer ("/children/2/components/0") or "line:column"; may be empty
    /// @param message what is wrong, in words
    ContentError(std::string file, std::string place, const std::string& message)
        : std::runtime_error(Compose(file, place, message)), file(std::move(file)),
          place(std::move(place)), detail(message) {}

    std::string file;
    std::string place;
    std::string detail;

private:
    static std::string Compose(const std::string& file, const std::string& place,
                               const std::string& message) {
        std::string text = file.empty() ? std::string("<content>") : file;
        // "file:3:4" for a line and column, "file: /children/2" for a JSON pointer (glued to the
        // file name, a pointer would read as part of the path).
        if (!place.empty())
            text += (place.front() == '/' ? ": " : ":") + place;
        return text + ": " + message;
    }
};

} // namespace corvane
