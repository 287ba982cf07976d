/*
 * Reads asset files into shared DataAsset objects and resolves the references that fields make to
 * them. Load normalises the name, answers from the cache if it can, and otherwise parses the file,
 * creates the object its "type" names and lets that type's reader fill it. A field that refers to
 * another asset comes in through ReadAssetRef, which calls Load again, so loads nest. The stack of
 * files in progress turns a cycle into an error instead of endless recursion.
 */
#include "engine/data/AssetLoader.h"

#include <algorithm>
#include <filesystem>

#include "engine/data/SceneReader.h"

namespace engine {
namespace {

// One spelling per file, so that "assets/./A.json" and "assets/A.json" share one asset.
std::string NormalizeFile(std::string_view file) {
    // Purely lexical: the disk is not consulted, so a symbolic link and its target count as two
    // files.
    return std::filesystem::path(file).lexically_normal().generic_string();
}

std::string KnownTypes(const AssetRegistry& registry) {
    std::string out;
    for (const std::string& name : registry.TypeNames()) out += (out.empty() ? "" : ", ") + name;
    return out.empty() ? "none" : out;
}

}  // namespace

AssetLoader::AssetLoader(Engine& engine) : engine_(engine), registry_(&AssetRegistry::Global()) {}
AssetLoader::~AssetLoader() = default;

AssetLoader& AssetLoader::Current() { return Engine::Current().GetService<AssetLoader>(); }

std::shared_ptr<DataAsset> AssetLoader::Find(std::string_view file) const {
    const auto it = assets_.find(NormalizeFile(file));
    return it == assets_.end() ? nullptr : it->second;
}

std::shared_ptr<DataAsset> AssetLoader::Load(std::string_view fileName) {
    const std::string file = NormalizeFile(fileName);
    if (auto it = assets_.find(file); it != assets_.end()) return it->second;
    // A file in progress is not in the cache yet, so meeting it here means a cycle. If A.json
    // refers to B.json and B.json back to A.json, the message shows "A.json -> B.json -> A.json".
    if (std::find(loading_.begin(), loading_.end(), file) != loading_.end()) {
        std::string chain;
        for (const std::string& f : loading_) chain += f + " -> ";
        throw SceneLoadError(file, "", fmt::format("the asset refers to itself ({}{})", chain, file));
    }

    SceneReader& reader = engine_.GetService<SceneReader>();
    const nlohmann::json doc = reader.ReadJsonFile(file);
    ReadEnv env;
    env.file = file;
    env.contentDir = reader.ContentDir();
    env.registry = &reader.GetRegistry();
    env.reader = &reader;  // templates named in the asset are checked; no scope: no object references
    const ReadContext top(env);
    if (!doc.is_object())
        top.Fail(fmt::format(R"(expected an asset {{"type": name, fields...}}, got {})", JsonKind(doc)));
    const auto typeKey = doc.find("type");
    if (typeKey == doc.end())
        top.Fail(fmt::format(R"(expected "type": the asset's type name (known: {}))", KnownTypes(*registry_)));
    std::string typeName;
    ReadValue(*typeKey, typeName, top.Member("type"));
    const AssetType* type = registry_->Find(typeName);
    if (!type) top.Member("type").Fail(fmt::format("unknown asset type '{}' (known: {})", typeName, KnownTypes(*registry_)));

    std::shared_ptr<DataAsset> asset = type->create();
    // Name and type are set before the fields are read.
    asset->assetFile_ = file;
    asset->assetType_ = type->name;
    // Pushed only once the type is known, so the failures above leave the stack untouched. From
    // here on each exit must pop: a leftover entry would make the next Load of this file report a
    // cycle that does not exist.
    loading_.push_back(file);
    try {
        type->read(*asset, doc, top);
    } catch (...) {
        loading_.pop_back();
        throw;
    }
    loading_.pop_back();
    // Reached only after a complete read, so a half-filled asset never enters the cache and a
    // failed file is read again on the next request.
    assets_.emplace(file, asset);
    return asset;
}

void AssetLoader::FailNotOfType(const std::string& file, const DataAsset& asset, std::string_view wanted) const {
    throw SceneLoadError(NormalizeFile(file), "",
                         fmt::format("the asset is a {}, not {}", asset.AssetType(),
                                     wanted.empty() ? std::string("of the field's type") : "a " + std::string(wanted)));
}

namespace detail {

std::shared_ptr<DataAsset> ReadAssetRef(const nlohmann::json& j, const ReadContext& ctx, const std::type_info& fieldType,
                                        std::string_view fieldTypeName, bool (*isFieldType)(const DataAsset&)) {
    constexpr const char* shape = R"(expected a data asset reference {"asset": file} or null)";
    if (j.is_null()) return nullptr;
    if (!j.is_object()) ctx.Fail(fmt::format("{}, got {}", shape, JsonKind(j)));
    std::string file;
    // Each key is checked, so an extra one beside "asset" is an error too. An empty object skips
    // the loop and, like an empty file name, fails at the check below.
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.key() != "asset") ctx.Member(it.key()).Fail(fmt::format("unknown key; {}", shape));
        ReadValue(it.value(), file, ctx.Member("asset"));
    }
    if (file.empty()) ctx.Fail(shape);
    Engine* engine = Engine::TryCurrent();
    if (!engine) ctx.Fail("data assets can only be read while an engine exists");
    AssetLoader& loader = engine->GetService<AssetLoader>();
    std::shared_ptr<DataAsset> asset;
    try {
        asset = loader.Load(file);
    } catch (const SceneLoadError& e) {
        // Rethrown at the referring field, so nested references build up a path from the outermost
        // file to the one at fault.
        ctx.Member("asset").Fail(e.what());
    }
    if (!isFieldType(*asset)) {
        std::string wanted(fieldTypeName);
        // The registered name is preferred, as it is what asset files write; the caller's name
        // serves for an unregistered type, such as an interface.
        if (const AssetType* t = loader.GetRegistry().FindByType(fieldType)) wanted = t->name;
        ctx.Member("asset").Fail(fmt::format("{} is a {}, not {}", asset->AssetFile(), asset->AssetType(),
                                             wanted.empty() ? std::string("of the field's type") : "a " + wanted));
    }
    return asset;
}

}  // namespace detail
}  // namespace engine
