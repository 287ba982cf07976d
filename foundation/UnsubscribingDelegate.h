#pragma once
// UnsubscribingDelegate: a listener list in which chosen listeners are removed after they were
// called once. Only listeners that were called are removed: a one-shot listener added while the
// list is being invoked waits for the next invocation.

#include <functional>
#include <vector>

#include "foundation/Action.h"

namespace game {

class UnsubscribingDelegate {
public:
    // `target` names the listener's owner for GetListeners (may be null).
    ListenerId AddListener(std::function<void()> action, bool unsubscribeAfterInvoke, const void* target = nullptr);
    void RemoveListener(ListenerId id);
    void Invoke();
    struct Listener {
        const void* target;
        ListenerId id;
    };
    std::vector<Listener> GetListeners() const;
    size_t Count() const { return actions_.size(); }

private:
    struct Entry {
        ListenerId id;
        std::function<void()> action;
        const void* target;
        bool oneShot;
    };
    std::vector<Entry> actions_;
    ListenerId nextId_ = 0;
};

}  // namespace game
