#include "engine/backend/ImageFile.h"

#include "engine/backend/SdlHandles.h"

#include <SDL_image.h>

#include <fstream>

namespace corvane {

// The width and height an SVG file gives itself in plain numbers (user units or px) on its
// root element, as the rasteriser reads them; false when they are missing or in other units,
// and the image must be rasterised to learn its size.
bool SvgFileSize(const std::string& path, int& w, int& h) {
    std::ifstream in(path, std::ios::binary);
    std::string head(4096, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    const std::size_t open = head.find("<svg");
    const std::size_t close = open == std::string::npos ? open : head.find('>', open);
    if (close == std::string::npos)
        return false;
    const std::string tag = head.substr(open, close - open);
    const auto attribute = [&tag](const char* name, int& out) {
        const std::string key = std::string(" ") + name + "=\"";
        const std::size_t at = tag.find(key);
        if (at == std::string::npos)
            return false;
        const std::size_t start = at + key.size(), end = tag.find('"', start);
        if (end == std::string::npos)
            return false;
        std::string value = tag.substr(start, end - start);
        if (value.size() > 2 && value.compare(value.size() - 2, 2, "px") == 0)
            value.resize(value.size() - 2);
        if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos ||
            value.size() > 5)
            return false;
        out = std::stoi(value);
        return out > 0;
    };
    return attribute("width", w) && attribute("height", h);
}

std::optional<Vec2> ImageFileSize(const std::string& file, std::string* why) {
    // Rasterising an SVG only to learn its size would cost as much as drawing it.
    int w = 0, h = 0;
    if (SvgFileSize(file, w, h))
        return Vec2{static_cast<float>(w), static_cast<float>(h)};
    SurfacePtr image(IMG_Load(file.c_str()));
    if (!image) {
        if (why)
            *why = IMG_GetError();
        return std::nullopt;
    }
    return Vec2{static_cast<float>(image->w), static_cast<float>(image->h)};
}

} // namespace corvane
