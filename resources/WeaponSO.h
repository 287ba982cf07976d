#pragma once
// WeaponSO: the data asset of a weapon: its type, pause between shots, reach and damage. It keeps
// no tagged parameters: every tag reads as missing.

#include <string>

#include "engine/data/DataAsset.h"
#include "foundation/ResourceType.h"
#include "resources/TaggedParameters.h"

namespace game {

class WeaponSO : public engine::DataAsset, public ITaggedParameters {
public:
    static constexpr std::string_view TypeName = "WeaponSO";

    ResourceType weaponType = ResourceType::none;
    float weaponShootPause = 0.5f;  // seconds between shots
    float attackDistance = 10;      // world units
    float damage = 1;

    WeaponSO() = default;

    static void Describe(auto& f) {
        f("weaponType", &WeaponSO::weaponType)("weaponShootPause", &WeaponSO::weaponShootPause)(
            "attackDistance", &WeaponSO::attackDistance)("damage", &WeaponSO::damage);
    }

    const TaggedParametersList* TaggedParameters() const override { return nullptr; }
    std::string TaggedParametersOwner() const override { return DataAssetLabel(*this, TypeName); }
};

}  // namespace game
