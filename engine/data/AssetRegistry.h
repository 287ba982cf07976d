#pragma once
// AssetRegistry: data asset type names for asset files. Maps the name that a file's "type" key
// gives to a factory (a new shared object of the type) and a field reader (the type's described
// fields), as ComponentRegistry does for components.
//
//   class SpeedSO : public engine::DataAsset {
//   public:
//       float speed = 1;
//       static void Describe(engine::Fields<SpeedSO>& f) { f("speed", &SpeedSO::speed); }
//   };
//   registry.Register<SpeedSO>("SpeedSO");
//
// Registration is explicit: each module has a Register...Assets(AssetRegistry&) function.
// Limits: main thread only; register before reading files. "type" is the file's own key and
// cannot be a field name. Registering a name again with the same type replaces its description;
// a name or a type registered twice differently is a logic error.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/data/DataAsset.h"
#include "engine/data/FieldReader.h"

namespace engine {

// One registered asset type.
struct AssetType {
    std::string name;
    std::type_index type;
    std::function<std::shared_ptr<DataAsset>()> create;
    // Reads the members of an asset file (every key but "type") into an asset made by `create`.
    std::function<void(DataAsset&, const nlohmann::json&, const ReadContext&)> read;
    std::vector<std::string> fields;  // described field names, in order
};

class AssetRegistry {
public:
    AssetRegistry() = default;
    AssetRegistry(const AssetRegistry&) = delete;
    AssetRegistry& operator=(const AssetRegistry&) = delete;

    // The process-wide registry, with the engine's own asset types registered.
    static AssetRegistry& Global();

    // A type described by its static Describe(Fields<T>&) (no Describe: no fields).
    template <typename T>
    void Register(std::string name);

    const AssetType* Find(std::string_view name) const;
    const AssetType* FindByType(const std::type_info& type) const;
    // Registered names, in order of registration.
    std::vector<std::string> TypeNames() const;

private:
    void Insert(AssetType type);

    std::vector<std::unique_ptr<AssetType>> types_;
    std::map<std::string, size_t, std::less<>> byName_;
    std::unordered_map<std::type_index, size_t> byType_;
};

template <typename T>
void AssetRegistry::Register(std::string name) {
    static_assert(std::is_base_of_v<DataAsset, T>, "registered asset types derive from engine::DataAsset");
    static_assert(!std::is_abstract_v<T> && std::is_default_constructible_v<T>,
                  "registered asset types can be made: not abstract, default constructible");
    auto table = std::make_shared<FieldTable<T>>();
    if constexpr (HasDescribe<T>) {
        Fields<T> fields(*table);
        T::Describe(fields);
    }
    for (const auto& field : table->All())
        if (field.name == "type")
            throw std::logic_error(fmt::format("{}: 'type' is a key of the asset file, not a field name", name));
    AssetType type{name, typeid(T), [] { return std::shared_ptr<DataAsset>(std::make_shared<T>()); }, {},
                   table->Names()};
    type.read = [table, name](DataAsset& asset, const nlohmann::json& file, const ReadContext& ctx) {
        table->ReadObject(file, static_cast<T&>(asset), ctx, name, {"type"});
    };
    Insert(std::move(type));
}

// Registers the engine's own asset types: AudioClip.
void RegisterEngineAssets(AssetRegistry& registry);

}  // namespace engine
