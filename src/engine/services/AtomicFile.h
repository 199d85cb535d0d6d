#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

/// Replaces `file` with `data` so that the file holds either its old or its new contents, whatever
/// happens midway (a crash, a full disk, a power cut): the data goes to a temporary file in the
/// same directory, is flushed to disk, renamed over `file`, and the directory entry is flushed
/// too. Missing parent directories are created.
///
/// \param file the file to replace or create.
/// \param data its new contents.
/// \param failure set to the reason when the write fails (left alone on success).
/// \param previous when not empty, the old contents of `file` (if there was one) stay under this
///        name, replacing what it held before: a generation to go back to should the new one be
///        damaged later. Costs a hard link, not a copy.
/// \returns true when the new contents are durably in place; on false the old file is untouched
///          and no temporary file is left behind.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view data,
                         std::string& failure, const std::filesystem::path& previous = {});

/// The name of the temporary file that WriteFileAtomically uses for `file` in process `pid`.
std::filesystem::path AtomicTemporaryName(const std::filesystem::path& file, long pid);

/// Removes the temporary files that WriteFileAtomically left beside `file` when a process was
/// killed midway: only files named exactly as AtomicTemporaryName names them, and only those of
/// processes that no longer run (a live one may be writing right now).
///
/// \returns the files removed.
std::vector<std::filesystem::path> RemoveStaleTemporaries(const std::filesystem::path& file);

} // namespace corvane
