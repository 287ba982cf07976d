#include "foundation/EventBus.h"

namespace game {

std::unordered_map<std::type_index, EventBus::List>& EventBus::Events() {
    static std::unordered_map<std::type_index, List> events;
    return events;
}

void EventBus::Add(std::type_index type, std::shared_ptr<Entry> entry) {
    List& list = Events()[type];
    list.push_back(std::move(entry));
    // Stable: equal priorities keep the order of subscription.
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a->priority > b->priority; });
}

void EventBus::Remove(std::type_index type, const void* target) {
    auto it = Events().find(type);
    if (it == Events().end()) return;
    List& list = it->second;
    for (auto e = list.begin(); e != list.end(); ++e)
        if ((*e)->target == target) {
            (*e)->removed = true;
            list.erase(e);
            return;
        }
}

void EventBus::Deliver(std::type_index type, const IBusEvent& data, const std::string& eventName) {
    auto it = Events().find(type);
    if (it == Events().end()) return;
    const List snapshot = it->second;
    bool dropDead = false;
    for (const auto& entry : snapshot) {
        if (entry->removed || !entry->callback) continue;
        if (entry->watched && !engine::Object::Resolve(entry->watched)) {
            dropDead = true;
            continue;
        }
        engine::Guarded(eventName, "event handler", [&] { entry->callback(data); });
    }
    if (!dropDead) return;
    it = Events().find(type);  // a handler may have disposed the bus
    if (it == Events().end()) return;
    std::erase_if(it->second, [](const auto& e) {
        if (!e->watched || engine::Object::Resolve(e->watched)) return false;
        e->removed = true;
        return true;
    });
}

void EventBus::Dispose() {
    for (auto& [type, list] : Events())
        for (auto& e : list) e->removed = true;
    Events().clear();
}

size_t EventBus::SubscriberCount(const std::type_info& type) {
    auto it = Events().find(type);
    return it == Events().end() ? 0 : it->second.size();
}

}  // namespace game
