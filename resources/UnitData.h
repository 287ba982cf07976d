#pragma once
// UnitData: the saved state of one unit, and the record the character factory makes units from
// (its `id` picks the template). Derived records (the park's staff record) add fields; every
// field missing from an older file keeps its default.

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "foundation/CollectablesItemCount.h"
#include "resources/Vector3Serialized.h"

namespace game {

struct UnitData {
    static constexpr std::string_view TypeName = "UnitData";

    bool isEnable = false;
    Vector3Serialized pos;
    Vector3Serialized rot;  // Euler angles, degrees
    std::string id;
    std::string name;
    bool isVisible = false;
    std::vector<CollectablesItemCount> backpackList;

    UnitData() = default;
    explicit UnitData(std::string unitId) : id(std::move(unitId)) {}
    UnitData(const UnitData&) = default;
    UnitData(UnitData&&) = default;
    UnitData& operator=(const UnitData&) = default;
    UnitData& operator=(UnitData&&) = default;
    virtual ~UnitData() = default;  // handed around as a UnitData that may be a derived record
    bool operator==(const UnitData&) const = default;

    static void Describe(auto& f) {
        f("isEnable", &UnitData::isEnable)("pos", &UnitData::pos)("rot", &UnitData::rot)("id", &UnitData::id)(
            "name", &UnitData::name)("isVisible", &UnitData::isVisible)("backpackList", &UnitData::backpackList);
    }
    NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(UnitData, isEnable, pos, rot, id, name, isVisible, backpackList)
};

}  // namespace game
