#pragma once
// An ordered list of callbacks, as controls keep their click and value-changed listeners.
// Invoke runs the listeners in the order they were added; a listener added or removed while
// the list runs takes effect from the next Invoke.

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace corvane {

template <class... Args> class Listeners {
public:
    using Callback = std::function<void(Args...)>;

    /// Adds `callback` at the end; returns an id for RemoveListener.
    int AddListener(Callback callback) {
        items_.emplace_back(++lastId_, std::move(callback));
        return lastId_;
    }
    void RemoveListener(int id) {
        std::erase_if(items_, [id](const auto& item) { return item.first == id; });
    }
    void RemoveAllListeners() { items_.clear(); }
    size_t Count() const { return items_.size(); }

    void Invoke(Args... args) const {
        auto running = items_;
        for (auto& [id, callback] : running)
            if (callback)
                callback(args...);
    }

private:
    std::vector<std::pair<int, Callback>> items_;
    int lastId_ = 0;
};

} // namespace corvane
