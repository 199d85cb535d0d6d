#pragma once

#include <string>
#include <string_view>

namespace corvane {

/// Turns an authored asset path into the resource path that loads it: the part after the first
/// "Resources" folder (or the whole path when there is none, or nothing after it), cut at its
/// first "." after any leading "./" and "../" parts (which the content root then refuses).
///
/// \param path an authored asset path such as "Assets/Art/Resources/Characters/Maid.png".
/// \returns the resource path, e.g. "Characters/Maid". Never fails; an empty path gives "".
std::string ParseResourcePath(std::string_view path);

} // namespace corvane
