#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace corvane {

/// Replaces `file` with `data` so that the file holds either its old or its new contents, whatever
/// happens midway (a crash, a full disk, a power cut): the data goes to a temporary file in the
/// same directory, is flushed to disk, renamed over `file`, and the directory entry is flushed
/// too. Missing parent directories are created.
///
/// \param file the file to replace or create.
/// \param data its new contents.
/// \param failure set to the reason when the write fails (left alone on success).
/// \returns true when the new contents are durably in place; on false the old file is untouched
///          and no temporary file is left behind.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view data,
                         std::string& failure);

} // namespace corvane
