/*
 * Maps resource paths such as "Characters/Maid" to real files under one content directory. The
 * constructor fixes the canonical root and reads game.json; each lookup then goes through Find,
 * which checks the text of the path, tries the kind's extensions in order and checks where the
 * file really lies. Resolve turns an empty result into an error that lists the extensions tried,
 * while Exists turns it into false. A refused path throws from both.
 */
#include "engine/services/ContentRoot.h"

#include <array>
#include <system_error>

#include "engine/services/ContentError.h"
#include "engine/services/JsonFile.h"

namespace fs = std::filesystem;

namespace corvane {

namespace {

constexpr std::array<std::string_view, 1> TEMPLATE_EXTENSIONS{".json"};
constexpr std::array<std::string_view, 2> SPRITE_EXTENSIONS{".png", ".svg"};
constexpr std::array<std::string_view, 2> AUDIO_EXTENSIONS{".wav", ".ogg"};
constexpr std::array<std::string_view, 2> VIDEO_EXTENSIONS{".webm", ".mp4"};

// Compares whole path parts, not characters: for the directory /srv/game, the file
// /srv/game2/a.png fails at "game2" against "game", though the text begins the same. Both paths
// must be canonical, since links and ".." are not resolved here.
bool IsInside(const fs::path& file, const fs::path& directory) {
    auto fileIt = file.begin();
    for (auto dirIt = directory.begin(); dirIt != directory.end(); ++dirIt, ++fileIt) {
        // A trailing separator shows up as an empty last part; it matches anything.
        if (dirIt->empty() && std::next(dirIt) == directory.end())
            return true;
        if (fileIt == file.end() || *fileIt != *dirIt)
            return false;
    }
    return true;
}

void CheckResourcePath(std::string_view resourcePath) {
    auto refuse = [&](const std::string& why) {
        throw ContentError(std::string(resourcePath), "", "resource path refused: " + why);
    };
    if (resourcePath.empty())
        refuse("it is empty");
    if (resourcePath.front() == '/')
        refuse("it is absolute");
    // The system calls behind std::filesystem end a name at the first NUL, so the extension
    // appended later would be lost.
    if (resourcePath.find('\0') != std::string_view::npos)
        refuse("it holds a NUL character");
    std::size_t start = 0;
    // The bound is <= so that a trailing slash is caught: "GUI/" has size 4, the second round
    // starts at 4 and finds an empty part. For "GUI" the first round sets start to 4, past the
    // size of 3, and the loop ends.
    while (start <= resourcePath.size()) {
        std::size_t slash = resourcePath.find('/', start);
        if (slash == std::string_view::npos)
            slash = resourcePath.size();
        std::string_view part = resourcePath.substr(start, slash - start);
        if (part.empty())
            refuse("it has an empty part");
        if (part == "..")
            refuse("it would leave the content root (\"..\")");
        if (part == ".")
            refuse("it has a \".\" part");
        start = slash + 1;
    }
}

} // namespace

std::span<const std::string_view> ExtensionsOf(ResourceKind kind) {
    switch (kind) {
    case ResourceKind::Template:
        return TEMPLATE_EXTENSIONS;
    case ResourceKind::Sprite:
        return SPRITE_EXTENSIONS;
    case ResourceKind::Audio:
        return AUDIO_EXTENSIONS;
    case ResourceKind::Video:
        return VIDEO_EXTENSIONS;
    }
    // Reached only for a value outside the enum; the empty span makes Find try nothing and return
    // an empty path.
    return {};
}

std::string_view NameOf(ResourceKind kind) {
    switch (kind) {
    case ResourceKind::Template:
        return "template";
    case ResourceKind::Sprite:
        return "sprite";
    case ResourceKind::Audio:
        return "audio";
    case ResourceKind::Video:
        return "video";
    }
    return "resource";
}

ContentRoot::ContentRoot(const fs::path& directory) {
    std::error_code error;
    if (!fs::is_directory(directory, error))
        throw ContentError(directory.string(), "", "content root is not a directory");
    // Find compares canonical file paths with root_, so links in the root's own path must be
    // resolved here, or files inside it would not match.
    root_ = fs::canonical(directory, error);
    if (error)
        throw ContentError(directory.string(), "",
                           "content root cannot be opened: " + error.message());
    resources_ = root_ / "Resources";
    if (!fs::is_regular_file(GameFile(), error))
        throw ContentError(GameFile().string(), "", "content root has no game.json");
    game_ = ReadJsonFile(GameFile().string(), GameFile().string());
}

std::string ContentRoot::DisplayName(const fs::path& file) const {
    // Works on the text of the paths alone, so the file need not exist, and a link keeps the name
    // it has under the root.
    return file.lexically_relative(root_).string();
}

std::string ContentRoot::Id() const {
    if (game_.is_object()) {
        auto id = game_.find("id");
        // An id that is not text, such as the number 7, counts as none. The directory name then
        // stands in, so renaming the directory changes the id.
        if (id != game_.end() && id->is_string() && !id->get_ref<const std::string&>().empty())
            return id->get<std::string>();
    }
    return root_.filename().string();
}

fs::path ContentRoot::Find(ResourceKind kind, std::string_view resourcePath) const {
    CheckResourcePath(resourcePath);
    for (std::string_view extension : ExtensionsOf(kind)) {
        // The extension is appended, not replaced, so a dot in the name survives: "Icons/v1.2"
        // becomes "Icons/v1.2.png".
        fs::path candidate = resources_ / (std::string(resourcePath) + std::string(extension));
        std::error_code error;
        if (!fs::exists(candidate, error))
            continue;
        fs::path real = fs::canonical(candidate, error);
        // Checked on the canonical path, because a link under Resources can point anywhere. A file
        // outside the root throws at once, without trying the next extension.
        if (error || !IsInside(real, root_))
            throw ContentError(DisplayName(candidate), "",
                               "resource path refused: the file lies outside the content root");
        // A directory that happens to be named like the resource, say "Maid.png", is passed over
        // and the next extension gets its turn.
        if (!fs::is_regular_file(real, error))
            continue;
        return real;
    }
    return {};
}

fs::path ContentRoot::Resolve(ResourceKind kind, std::string_view resourcePath) const {
    fs::path found = Find(kind, resourcePath);
    if (found.empty()) {
        std::string tried;
        for (std::string_view extension : ExtensionsOf(kind))
            tried += (tried.empty() ? "" : ", ") + std::string(extension);
        throw ContentError("Resources/" + std::string(resourcePath), "",
                           "no " + std::string(NameOf(kind)) + " resource \"" +
                               std::string(resourcePath) + "\" (tried " + tried + ")");
    }
    return found;
}

bool ContentRoot::Exists(ResourceKind kind, std::string_view resourcePath) const {
    return !Find(kind, resourcePath).empty();
}

} // namespace corvane
