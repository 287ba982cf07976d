#pragma once
// TypeNameOf: a C++ class's own name without namespaces ("Main" for game::Main), for log lines
// that name classes. Cached per type.

#include <string>
#include <typeinfo>

namespace engine {

const std::string& TypeNameOf(const std::type_info& type);

template <typename T>
const std::string& TypeNameOf() {
    return TypeNameOf(typeid(T));
}

// The dynamic class name of an object ("Main" for a game::Main seen through a Component&).
template <typename T>
const std::string& TypeNameOfObject(const T& object) {
    return TypeNameOf(typeid(object));
}

}  // namespace engine
