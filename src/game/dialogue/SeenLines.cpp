/*
 * Keeps one in-memory set of read line IDs, loaded from the store's text and written back whole.
 * Of() builds the set, Add() grows it and counts what is unsaved, and Close() flushes before
 * dropping it.
 */
#include "game/dialogue/SeenLines.h"

#include "engine/services/PreferenceStore.h"

#include <memory>

namespace corvane::game {

namespace {
std::unique_ptr<SeenLines>& Current() {
    static std::unique_ptr<SeenLines> current;
    return current;
}
} // namespace

SeenLines& SeenLines::Of(PreferenceStore& store) {
    std::unique_ptr<SeenLines>& current = Current();
    if (!current || current->store_ != &store)
        current.reset(new SeenLines(store));
    return *current;
}

void SeenLines::Close() {
    if (std::unique_ptr<SeenLines>& current = Current()) {
        current->Flush();
        current.reset();
    }
}

SeenLines::SeenLines(PreferenceStore& store) : store_(&store) {
    const std::string text = store.GetText(PREF_KEY);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        // Empty pieces are skipped, so "a\n\nb" loads as two IDs, a and b.
        if (end > start)
            ids_.emplace(text, start, end - start);
        start = end + 1;
    }
}

bool SeenLines::Contains(std::string_view lineID) const {
    return !lineID.empty() && ids_.count(std::string(lineID)) != 0;
}

void SeenLines::Add(const std::string& lineID) {
    // The newline separates IDs in the saved text, so an ID containing one would load back as two.
    // The insert comes last so that a refused ID never enters the set.
    if (lineID.empty() || lineID.find('\n') != std::string::npos || !ids_.insert(lineID).second)
        return;
    if (++unsaved_ >= FLUSH_EVERY)
        Flush();
}

void SeenLines::Flush() {
    if (unsaved_ == 0)
        return;
    std::string text;
    for (const std::string& id : ids_) {
        text += id;
        text += '\n';
    }
    // A failed write keeps the count, so the next new line tries again.
    if (store_->SetText(PREF_KEY, text))
        unsaved_ = 0;
}

} // namespace corvane::game
