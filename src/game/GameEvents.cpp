/*
 * Keeps one process-wide list of listeners and hands events to it. Emit calls the listeners in the
 * order they subscribed, on the caller's stack, and ContentFault goes through Emit too once the
 * log has accepted its key.
 */
#include "game/GameEvents.h"

#include "engine/services/Log.h"

#include <algorithm>

namespace corvane::game {

std::vector<std::pair<int, GameEvents::Listener>>& GameEvents::Listeners() {
    static std::vector<std::pair<int, Listener>> listeners;
    return listeners;
}

void GameEvents::Emit(std::string_view kind, nlohmann::json fields) {
    auto& listeners = Listeners();
    for (size_t i = 0; i < listeners.size(); ++i)
        listeners[i].second(kind, fields);
}

bool GameEvents::ContentFault(std::string_view key, const std::string& message) {
    if (!Log::Once(std::string("content-fault:") + std::string(key), message, Log::Level::Error))
        return false;
    Emit("error", {{"message", message}});
    return true;
}

int GameEvents::AddListener(Listener listener) {
    // Ids start at 1 and are not reused after a removal, so 0 can stand for no listener.
    static int next = 0;
    Listeners().emplace_back(++next, std::move(listener));
    return next;
}

void GameEvents::RemoveListener(int id) {
    std::erase_if(Listeners(), [id](const auto& entry) { return entry.first == id; });
}

} // namespace corvane::game
