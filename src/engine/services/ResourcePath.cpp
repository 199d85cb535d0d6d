#include "engine/services/ResourcePath.h"

#include <vector>

namespace corvane {

namespace {

std::vector<std::string_view> SplitAtSlashes(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) {
            parts.push_back(path.substr(start));
            return parts;
        }
        parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
}

} // namespace

std::string ParseResourcePath(std::string_view path) {
    std::vector<std::string_view> parts = SplitAtSlashes(path);

    std::string result;
    bool passedResources = false;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (passedResources) {
            result += parts[i];
            if (i + 1 < parts.size())
                result += '/';
        } else if (parts[i] == "Resources") {
            passedResources = true;
        }
    }

    if (result.empty())
        result = path;

    // Leading "." and ".." parts are not where an extension starts: cut there, "../x.png" would
    // become "" and be refused as empty rather than for leaving the content root.
    std::size_t from = 0;
    while (result.compare(from, 2, "./") == 0 || result.compare(from, 3, "../") == 0)
        from = result.find('/', from) + 1;
    if (std::size_t dot = result.find('.', from); dot != std::string::npos)
        result.erase(dot);
    return result;
}

} // namespace corvane
