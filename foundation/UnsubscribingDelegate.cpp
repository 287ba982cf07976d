/*
 * Keeps listeners in the order they were added and calls them from a copy of the list, so a
 * listener may add or remove others while Invoke runs.
 */
#include "foundation/UnsubscribingDelegate.h"

#include <algorithm>

#include "engine/core/Guard.h"

namespace game {

ListenerId UnsubscribingDelegate::AddListener(std::function<void()> action, bool unsubscribeAfterInvoke,
                                              const void* target) {
    // Ids count up and a removed one is not handed out again, so the presence check in Invoke
    // cannot mistake a newer listener for it.
    const ListenerId id = ++nextId_;
    actions_.push_back({id, std::move(action), target, unsubscribeAfterInvoke});
    return id;
}

void UnsubscribingDelegate::RemoveListener(ListenerId id) {
    std::erase_if(actions_, [&](const Entry& e) { return e.id == id; });
}

void UnsubscribingDelegate::Invoke() {
    // Iterating actions_ itself would break when a listener changes it; the copy also keeps a
    // listener's function alive while it removes itself.
    const auto snapshot = actions_;
    std::vector<ListenerId> calledOneShots;
    for (const Entry& e : snapshot) {
        const bool present = std::any_of(actions_.begin(), actions_.end(), [&](const Entry& a) { return a.id == e.id; });
        if (!present) continue;  // removed by an earlier listener of this call
        if (e.oneShot) calledOneShots.push_back(e.id);
        if (e.action) engine::Guarded("UnsubscribingDelegate", "listener", [&] { e.action(); });
    }
    std::erase_if(actions_, [&](const Entry& e) {
        return std::find(calledOneShots.begin(), calledOneShots.end(), e.id) != calledOneShots.end();
    });
}

std::vector<UnsubscribingDelegate::Listener> UnsubscribingDelegate::GetListeners() const {
    std::vector<Listener> out;
    for (const Entry& e : actions_) out.push_back({e.target, e.id});
    return out;
}

}  // namespace game
