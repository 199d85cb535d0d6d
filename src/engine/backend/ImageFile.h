#pragma once
// What the image decoder tells about an image file without drawing it.

#include "engine/core/Colour.h"

#include <optional>
#include <string>

namespace corvane {

/// The size an SVG file gives itself in plain numbers (user units or px) on its root element,
/// read without rasterising it; false when it gives none that way.
bool SvgFileSize(const std::string& path, int& w, int& h);

/// The width and height in pixels of the image file `file`; nothing when the decoder cannot read
/// it, with the decoder's reason in `why` when it is given.
std::optional<Vec2> ImageFileSize(const std::string& file, std::string* why = nullptr);

} // namespace corvane
