#pragma once
// AbstractRefsProvider: the base of refs providers, scene components that group the objects of
// one thing (a service: its craft item, queue place, goods manager and start handle) so that any
// of them finds the others: GetRefsProvider<T>(object) answers the provider of type T that holds
// it. A lookup answers from the scene's registry of providers (no scene walk); it is meant for
// start steps and creation, not per frame.

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/scene/Scene.h"
#include "foundation/Errors.h"
#include "foundation/MainRefs.h"

namespace game {

class AbstractRefsProvider : public MainRefs {
public:
    static constexpr std::string_view TypeName = "AbstractRefsProvider";

    // The values of all fields of the provider, in field order, empty ones included (as null).
    virtual std::vector<const engine::Object*> GetFieldObjects() const = 0;
    // Some field holds exactly `obj`.
    bool IsContains(const engine::Object* obj) const;

    // The first provider of type T (in the scene's order) that holds `obj`. None: with
    // enableNull null, else KeyNotFoundError "{0} of {1} not found" (T's name, the object's name).
    template <typename T>
    static T* GetRefsProvider(const engine::Component& obj, bool enableNull = false);
};

template <typename T>
T* AbstractRefsProvider::GetRefsProvider(const engine::Component& obj, bool enableNull) {
    for (T* provider : obj.GetScene().Registry<T>(engine::RegistryMembership::Attached))
        if (provider && provider->IsContains(&obj)) return provider;
    if (enableNull) return nullptr;
    throw KeyNotFoundError(fmt::format("{0} of {1} not found", T::TypeName, obj.GetName()));
}

}  // namespace game
