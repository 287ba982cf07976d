#pragma once
// AssetLoader: data assets from asset files, one shared object per file. One per engine:
// Engine::GetService<AssetLoader>(). File names are relative to the content folder
// (EngineSettings::contentDir); the game keeps its assets in assets/.
//
// Asset file:   { "type": "CraftItemSO", <the described fields of that type> }
//   "type" is required: it names a registered asset type (engine/data/AssetRegistry.h), so a file is
//   read the same whichever field refers to it first, and a field of a base or interface type
//   (std::shared_ptr<IScriptableObjectData>) gets the file's own class. Other keys are the type's
//   fields: unknown names are errors, missing ones keep their defaults. Files may hold // and
//   /* */ comments. Fields may be records, lists, templates ({"template": file}) and other
//   assets ({"asset": file}); references to scene objects ({"ref": ...}) cannot be read in an
//   asset (it belongs to no scene) and must be null.
// Reference:    a field std::shared_ptr<T> (T a DataAsset) in a scene, template or asset file is
//   {"asset": "assets/IceCreamKioskSO.json"} or null. The file's class must be T or derive from it.
//
// Sharing: a file is read and parsed once per engine (until ClearCache); every reference to it,
// however spelled ("assets/./A.json"), gets the same object, and a change made through one owner
// is seen by all. Errors: SceneLoadError naming the asset file and the path inside it; a field that
// refers to a bad asset fails its own file's load with the field's place, then the asset's
// ("scenes/Park.json: objects[0].components[0].SOData.asset: assets/A.json: coef: expected a
// number, got a string"). A failed asset is not cached. An asset that refers to itself (directly
// or through others) is an error.
//
// Limits: main thread only; the registry must outlive the loader.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/data/AssetRegistry.h"
#include "engine/data/DataAsset.h"
#include "engine/scene/Engine.h"

namespace engine {

class AssetLoader final : public EngineService {
public:
    explicit AssetLoader(Engine& engine);
    ~AssetLoader() override;

    // The loader of the current engine.
    static AssetLoader& Current();

    // The registry of asset type names (default: AssetRegistry::Global()).
    void SetRegistry(const AssetRegistry& registry) { registry_ = &registry; }
    const AssetRegistry& GetRegistry() const { return *registry_; }

    // The shared asset of `file`, read on first use. Throws SceneLoadError.
    std::shared_ptr<DataAsset> Load(std::string_view file);
    // As Load, and of class T (or derived from it); throws SceneLoadError when it is not.
    template <typename T>
    std::shared_ptr<T> Load(std::string_view file);

    // The asset of `file` when it has been read; null otherwise.
    std::shared_ptr<DataAsset> Find(std::string_view file) const;
    size_t LoadedCount() const { return assets_.size(); }
    // Forgets every read asset; owners keep theirs, later references read the files again.
    void ClearCache() { assets_.clear(); }

private:
    [[noreturn]] void FailNotOfType(const std::string& file, const DataAsset& asset, std::string_view wanted) const;

    Engine& engine_;
    const AssetRegistry* registry_;
    std::unordered_map<std::string, std::shared_ptr<DataAsset>> assets_;
    std::vector<std::string> loading_;  // files being read, outermost first (cycle guard)
};

template <typename T>
std::shared_ptr<T> AssetLoader::Load(std::string_view file) {
    std::shared_ptr<DataAsset> asset = Load(file);
    if (auto typed = std::dynamic_pointer_cast<T>(asset)) return typed;
    std::string_view wanted;
    if constexpr (requires { std::string_view(T::TypeName); }) wanted = T::TypeName;
    if (const AssetType* t = registry_->FindByType(typeid(T))) wanted = t->name;
    FailNotOfType(std::string(file), *asset, wanted);
}

}  // namespace engine
