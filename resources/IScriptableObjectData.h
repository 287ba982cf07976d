#pragma once
// The data asset interfaces of world objects:
//   IScriptableObjectData   a world object's data asset: its needs, tagged parameters, stopping
//                           distance and units count (CraftItemSO, RequiredResourcesSO,
//                           ResourceProducerSO through their own interfaces)
//   ISODataHandler          a world object that has one (craft items, containers, producers)
//
// Lists are answered as new lists that hold the asset's own entries (shared), so a caller may
// keep or change the list it got without touching the asset's; change the asset through its
// fields or its setters. An operation that an asset does not support raises NotImplementedError.

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/data/DataAsset.h"
#include "foundation/Errors.h"
#include "foundation/ResourceTypeRecords.h"
#include "resources/NeedResource.h"
#include "resources/TaggedParameters.h"

namespace game {

class IScriptableObjectData : public engine::DataAsset, public ITaggedParameters {
public:
    static constexpr std::string_view TypeName = "IScriptableObjectData";

    // The tagged parameters (a new list of the asset's entries).
    virtual TaggedParametersList GetAdditionalParameters() const = 0;
    virtual std::vector<std::shared_ptr<NeedResource>> GetNeedResourceList() const = 0;
    virtual std::vector<NeedOtherResource> GetNeedOtherResourceList() const = 0;
    virtual std::vector<std::shared_ptr<NeedInventoryResource>> GetNeedInventoryResourceList() const = 0;
    virtual std::vector<ResourceTypeID> GetNeedResourceTypeIDsList() const = 0;
    // How close a unit comes to the object (world units).
    virtual float GetDistanceToStop() const = 0;
    // How many units may work on the object at once.
    virtual int GetUnitsCount() const = 0;

protected:
    IScriptableObjectData() = default;
    IScriptableObjectData(const IScriptableObjectData&) = default;
    IScriptableObjectData& operator=(const IScriptableObjectData&) = default;
};

class ISODataHandler {
public:
    virtual ~ISODataHandler() = default;

    // The object's data asset; null when it has none.
    virtual std::shared_ptr<IScriptableObjectData> GetScriptableObjectData() const = 0;
    // The data asset as T: null stays null; an asset of another class raises InvalidCastError.
    // (A class that declares a GetSOData of its own brings this one back with
    // `using ISODataHandler::GetSOData;`.)
    template <typename T>
    std::shared_ptr<T> GetSOData() const {
        std::shared_ptr<IScriptableObjectData> data = GetScriptableObjectData();
        if (!data) return nullptr;
        if (auto typed = std::dynamic_pointer_cast<T>(data)) return typed;
        std::string asked;
        if constexpr (requires { std::string_view(T::TypeName); }) asked = std::string(T::TypeName);
        else asked = typeid(T).name();
        throw InvalidCastError(data->TaggedParametersOwner() + " is not a " + asked);
    }

protected:
    ISODataHandler() = default;
    ISODataHandler(const ISODataHandler&) = default;
    ISODataHandler& operator=(const ISODataHandler&) = default;
};

}  // namespace game
