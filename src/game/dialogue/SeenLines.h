#pragma once
// The lines a player has read, in any playthrough, remembered by line ID in the preference store
// ("Seen Lines", the IDs one a line). Holding "Skip" hurries through these and stops at the first
// line the player has not read. The set is kept in memory and written back every few new lines
// and when the dialogue box goes away, so reading a line costs no file write.

#include <string>
#include <string_view>
#include <unordered_set>

namespace corvane {
class PreferenceStore;
}

namespace corvane::game {

class SeenLines {
public:
    static constexpr const char* PREF_KEY = "Seen Lines";
    /// New lines between two writes of the store.
    static constexpr int FLUSH_EVERY = 20;

    /// The set of `store` (read on first use; a different store starts over).
    static SeenLines& Of(PreferenceStore& store);

    bool Contains(std::string_view lineID) const;
    /// Remembers a read line; writes the store every FLUSH_EVERY new lines.
    void Add(const std::string& lineID);
    /// Writes the store when lines were added since the last write.
    void Flush();
    /// Flushes and forgets the set in memory (the scene that used it is going away); the next
    /// use reads the store again.
    static void Close();

private:
    explicit SeenLines(PreferenceStore& store);
    PreferenceStore* store_;
    std::unordered_set<std::string> ids_;
    int unsaved_ = 0;
};

} // namespace corvane::game
