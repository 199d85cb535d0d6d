#include "engine/backend/ImageFile.h"

#include "engine/backend/SdlHandles.h"

#include <SDL_image.h>

namespace corvane {

std::optional<Vec2> ImageFileSize(const std::string& file, std::string* why) {
    SurfacePtr image(IMG_Load(file.c_str()));
    if (!image) {
        if (why)
            *why = IMG_GetError();
        return std::nullopt;
    }
    return Vec2{static_cast<float>(image->w), static_cast<float>(image->h)};
}

} // namespace corvane
