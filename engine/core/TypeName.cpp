/*
 * Turns a type_info into a short readable class name and keeps it in a static map.
 */
#include "engine/core/TypeName.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeindex>
#include <unordered_map>

namespace engine {

const std::string& TypeNameOf(const std::type_info& type) {
    static std::unordered_map<std::type_index, std::string> cache;
    auto it = cache.find(type);
    if (it != cache.end()) return it->second;
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                      std::free);
    std::string full = status == 0 && demangled ? demangled.get() : type.name();
    // Drop template arguments, then namespaces and enclosing classes.
    if (const size_t angle = full.find('<'); angle != std::string::npos) full.erase(angle);
    // Relies on the template arguments being gone: "a::Box<b::Item>" is "a::Box" by now and gives
    // "Box"; uncut, it would give "Item>".
    if (const size_t colon = full.rfind("::"); colon != std::string::npos) full.erase(0, colon + 2);
    // References to unordered_map elements survive rehashing, so names returned earlier stay
    // valid.
    return cache.emplace(type, std::move(full)).first->second;
}

}  // namespace engine
