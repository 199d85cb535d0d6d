#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace corvane {

/// The kind of value a preference holds; a key keeps the kind it was last set with.
enum class PreferenceType { Int, Float, Text };

/// The player's persistent key-value store (settings, key bindings, unlocks, save slots): integer,
/// float and text values under text keys, kept in one JSON file.
///
/// Durability: every change is written through at once with WriteFileAtomically, so when a setter
/// returns true the value survives a crash, and a crash midway leaves the previous file whole.
/// Several changes that belong together can share one write inside a `Batch`. Only the entry that
/// changed is serialised again; the file is assembled from the kept text of the others, so
/// writing one slot-sized text costs about one file write and one flush.
///
/// Damage costs only what it touches: entries that read correctly are kept, each bad one is
/// reported (with its JSON pointer, or its line when the file no longer parses) and left out,
/// and entries lost that way are taken from the last good generation: each save keeps the file
/// it replaces as "<file>.last-good". A damaged file is copied aside whole to
/// "<file>.damaged-<date>-<time>" before the store is written again; nothing is deleted. Opening
/// also removes the temporary files of saves that were interrupted (a killed process), by their
/// exact name and only when their process is gone. Floats are kept as their shortest exact
/// decimal text (NaN with its bit pattern), so they read back bit for bit.
///
/// One store lives as long as the game run that opened it.
class PreferenceStore {
public:
    /// The store file of a content root under the user's data directory:
    /// "$XDG_DATA_HOME/corvane/<contentId>/prefs.json", with "~/.local/share" ($HOME, else the
    /// account's home directory) in place of XDG_DATA_HOME when that is unset or not absolute.
    /// Characters of `contentId` other than letters, digits, ".", "-" and "_" become "_".
    static std::filesystem::path DefaultPath(std::string_view contentId);

    /// Opens the store kept in `file`, reading it when it exists (a missing file is an empty
    /// store; the file is created on the first write).
    ///
    /// Failures never throw: a damaged file is reported and kept aside (see `DamagedCopy`); a file
    /// that exists but cannot be read is reported and the store then works in memory only, every
    /// write failing, so that the unread file is never overwritten.
    explicit PreferenceStore(std::filesystem::path file);

    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    /// The file the store is kept in.
    const std::filesystem::path& File() const { return file_; }

    /// Where a damaged file found on opening was moved to; empty when there was none.
    const std::optional<std::filesystem::path>& DamagedCopy() const { return damagedCopy_; }

    /// Sets `key` to an integer, replacing any value of any kind.
    ///
    /// \returns true when the change is on disk (or will be at the end of the open batch); false
    ///          when writing failed: the failure is logged, the value stays set in memory and the
    ///          next successful write carries it.
    bool SetInt(std::string_view key, int value);

    /// Sets `key` to a float; it reads back bit for bit. Returns as SetInt.
    bool SetFloat(std::string_view key, float value);

    /// Sets `key` to a text. Returns as SetInt.
    ///
    /// \throws std::invalid_argument when `key` or `value` is not valid UTF-8 (nothing changes).
    bool SetText(std::string_view key, std::string_view value);

    /// The integer under `key`, or `defaultValue` when the key is missing or holds another kind.
    int GetInt(std::string_view key, int defaultValue = 0) const;

    /// The float under `key`, or `defaultValue` when the key is missing or holds another kind.
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;

    /// The text under `key`, or `defaultValue` when the key is missing or holds another kind.
    std::string GetText(std::string_view key, std::string_view defaultValue = "") const;

    /// Whether `key` holds a value of any kind.
    bool HasKey(std::string_view key) const;

    /// The kind of value under `key`; empty when the key is missing.
    std::optional<PreferenceType> TypeOf(std::string_view key) const;

    /// Removes `key` and its value. Returns as SetInt (true, without writing, for a missing key).
    bool DeleteKey(std::string_view key);

    /// Removes every key. Returns as SetInt.
    bool DeleteAll();

    /// How many keys the store holds.
    std::size_t Size() const { return entries_.size(); }

    /// Holds back writes while it lives and writes the store once when the outermost batch ends
    /// (if anything changed). Setters inside it return true at once.
    class Batch {
    public:
        explicit Batch(PreferenceStore& store);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

        /// Writes the changes now rather than at the end.
        ///
        /// \returns true when the store is on disk; false when writing failed (logged).
        bool Commit();

    private:
        PreferenceStore& store_;
    };

private:
    using Value = std::variant<int, float, std::string>;
    struct Entry {
        Value value;
        std::string json; // this entry as it appears in the file
    };

    void Load();
    void SetAside(const std::string& text, const std::string& why,
                  const std::vector<std::string>& recovered);
    std::filesystem::path LastGoodFile() const;
    bool Put(std::string_view key, Value value);
    bool Changed();
    bool Write();

    std::filesystem::path file_;
    std::optional<std::filesystem::path> damagedCopy_;
    std::map<std::string, Entry, std::less<>> entries_;
    bool writable_ = true;
    int batchDepth_ = 0;
    bool dirty_ = false;
    bool keepPrevious_ = true;
};

} // namespace corvane
