#pragma once
// DataAsset: the base of data assets, the shared design-data objects that content/assets/*.json
// files hold (what a building costs, a unit's speed). A field std::shared_ptr<T> of a type T that
// derives from DataAsset is read as {"asset": file}: every reference to one file gets the same
// object (engine/data/AssetLoader.h). Game code may also make assets in code (tests, tools).

#include <string>

namespace engine {

class DataAsset {
public:
    virtual ~DataAsset() = default;

    // The file it was read from, relative to the content folder; "" for an asset made in code.
    const std::string& AssetFile() const { return assetFile_; }
    // The registered type name it was read as ("CraftItemSO"); "" for an asset made in code.
    const std::string& AssetType() const { return assetType_; }

protected:
    DataAsset() = default;
    DataAsset(const DataAsset&) = default;
    DataAsset& operator=(const DataAsset&) = default;

private:
    friend class AssetLoader;
    std::string assetFile_;
    std::string assetType_;
};

}  // namespace engine
