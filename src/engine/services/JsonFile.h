#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace corvane {

/// Reads a whole file into memory.
///
/// \param file the file to read.
/// \returns its bytes as text.
/// \throws ContentError naming the file when it is missing or cannot be read.
std::string ReadTextFile(const std::filesystem::path& file);

/// Reads and parses a JSON file.
///
/// \param path the file to read.
/// \param displayName how the file is named in errors (e.g. relative to the content root).
/// \returns the parsed document.
/// \throws ContentError naming `displayName`: when the file cannot be read, or as ParseJsonText.
nlohmann::json ReadJsonFile(const std::filesystem::path& path, const std::string& displayName);

/// Parses JSON text that came from `file` (for text already in memory).
///
/// \param text the JSON text.
/// \param file the name reported in errors.
/// \returns the parsed document.
/// \throws ContentError with the place as "line:column" when the text is not valid JSON or nests
///         deeper than MAX_JSON_DEPTH.
nlohmann::json ParseJsonText(std::string_view text, const std::string& file);

/// How deeply arrays and objects of content JSON may nest. Authored files stay far below it;
/// the code that walks parsed documents recurses, so a deeper file is refused rather than read.
inline constexpr int MAX_JSON_DEPTH = 512;

/// Checks that the arrays and objects of JSON `text` nest no deeper than MAX_JSON_DEPTH, without
/// parsing it (and without recursion).
///
/// \throws ContentError naming `file` and the "line:column" of the first bracket too deep.
void CheckJsonDepth(std::string_view text, const std::string& file);

/// The "line:column" (both counted from 1) of the byte at `offset` in `text`.
std::string LineColumnAt(std::string_view text, std::size_t offset);

} // namespace corvane
