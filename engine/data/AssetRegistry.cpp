/*
 * Keeps asset type descriptions in registration order, with two indexes, by name and by C++ type,
 * that hold positions in that list. Insert keeps the pairing one to one: a name has one type and a
 * type has one name. Entries are never removed, so positions stay valid.
 */
#include "engine/data/AssetRegistry.h"

#include "engine/animation/Animator.h"
#include "engine/audio/AudioClip.h"

namespace engine {

AssetRegistry& AssetRegistry::Global() {
    // Filling the registry in a constructor ties it to the static's one-time initialisation, so no
    // caller of Global() gets it without the engine types.
    struct EngineRegistry : AssetRegistry {
        EngineRegistry() { RegisterEngineAssets(*this); }
    };
    static EngineRegistry registry;
    return registry;
}

void RegisterEngineAssets(AssetRegistry& registry) {
    registry.Register<AudioClip>(std::string(AudioClip::TypeName));
    registry.Register<AnimatorController>("AnimatorController");
}

void AssetRegistry::Insert(AssetType type) {
    const auto byName = byName_.find(type.name);
    if (byName != byName_.end()) {
        AssetType& existing = *types_[byName->second];
        if (existing.type != type.type)
            throw std::logic_error(fmt::format("asset type name '{}' is already registered for another type", type.name));
        // Assigned into the existing heap object, so pointers that Find returned earlier stay
        // valid and see the new description; both indexes still fit.
        existing = std::move(type);  // same name, same type: a new description
        return;
    }
    if (const auto byType = byType_.find(type.type); byType != byType_.end())
        throw std::logic_error(fmt::format("'{}' is already registered as '{}'", type.name, types_[byType->second]->name));
    const size_t index = types_.size();
    byName_.emplace(type.name, index);
    byType_.emplace(type.type, index);
    types_.push_back(std::make_unique<AssetType>(std::move(type)));
}

const AssetType* AssetRegistry::Find(std::string_view name) const {
    const auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : types_[it->second].get();
}

const AssetType* AssetRegistry::FindByType(const std::type_info& type) const {
    const auto it = byType_.find(std::type_index(type));
    return it == byType_.end() ? nullptr : types_[it->second].get();
}

std::vector<std::string> AssetRegistry::TypeNames() const {
    std::vector<std::string> out;
    out.reserve(types_.size());
    for (const auto& t : types_) out.push_back(t->name);
    return out;
}

}  // namespace engine
