/*
 * Holds the requirement lists as public fields, which Describe exposes by name and the getters
 * return as copies. TaggedParameters instead gives a pointer to the live parameter list.
 * SetDefaults and SetNeedResourceList replace itemsList alone, so the other lists and numbers keep
 * their values.
 */
#pragma once
// RequiredResourcesSO: a data asset listing the resources that a world object requires (a loot
// container's price and opening time, ...), with its tagged parameters.

#include <memory>
#include <vector>

#include "resources/IScriptableObjectData.h"

namespace game {

class RequiredResourcesSO : public IScriptableObjectData {
public:
    static constexpr std::string_view TypeName = "RequiredResourcesSO";

    std::vector<std::shared_ptr<NeedResource>> itemsList;
    // Entries are held by value, so a copy of this list is independent of the asset, unlike copies
    // of the shared pointer lists beside it.
    std::vector<NeedOtherResource> needOtherResourceList;
    std::vector<std::shared_ptr<NeedInventoryResource>> needInventoryList;
    std::vector<ResourceTypeID> needResourceTypeIDsList;
    TaggedParametersList additionalParamsList;
    float distanceToStop = 1;  // world units
    int unitsCount = 10;

    RequiredResourcesSO() = default;

    // A field added to this class must be listed here as well, or code that works through Describe
    // will not see it.
    static void Describe(auto& f) {
        f("itemsList", &RequiredResourcesSO::itemsList)("needOtherResourceList",
                                                        &RequiredResourcesSO::needOtherResourceList)(
            "needInventoryList", &RequiredResourcesSO::needInventoryList)(
            "needResourceTypeIDsList", &RequiredResourcesSO::needResourceTypeIDsList)(
            "additionalParamsList", &RequiredResourcesSO::additionalParamsList)(
            "distanceToStop", &RequiredResourcesSO::distanceToStop)("unitsCount", &RequiredResourcesSO::unitsCount);
    }

    // `itemsList`.
    std::vector<std::shared_ptr<NeedResource>> GetNeedResourceList() const override;
    std::vector<NeedOtherResource> GetNeedOtherResourceList() const override;
    // `needInventoryList`.
    std::vector<std::shared_ptr<NeedInventoryResource>> GetNeedInventoryResourceList() const override;
    std::vector<ResourceTypeID> GetNeedResourceTypeIDsList() const override;
    float GetDistanceToStop() const override;
    // `distanceToStop` too.
    virtual float GetStopingDistance() const;
    int GetUnitsCount() const override;
    // Returns a copy of the list; TaggedParameters() gives access to the original without copying.
    TaggedParametersList GetAdditionalParameters() const override;
    using ITaggedParameters::GetValueByTag;
    // An override alone would hide other base overloads of the same name, which is why the using
    // declaration stands beside it.
    std::optional<TagValue> GetValueByTag(std::string_view tag, const std::type_info& returnType) const override;
    // `itemsList` becomes a new empty list.
    virtual void SetDefaults();
    // `itemsList` becomes a copy of `list` (the same entries).
    virtual void SetNeedResourceList(const std::vector<std::shared_ptr<NeedResource>>& list);

    // Points into this object, so the pointer must not be kept longer than the asset lives.
    const TaggedParametersList* TaggedParameters() const override { return &additionalParamsList; }
    std::string TaggedParametersOwner() const override { return DataAssetLabel(*this, TypeName); }
};

}  // namespace game
