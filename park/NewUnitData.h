#pragma once
// NewUnitData: the saved state of one hired staff member: the unit record's fields (only `id`
// and `name` are filled, both the unit object's name) and the ID of the service it works for.

#include <string>
#include <string_view>

#include "resources/UnitData.h"

namespace game {

struct NewUnitData : UnitData {
    static constexpr std::string_view TypeName = "NewUnitData";

    std::string serviceID;  // "" when its work ability is bound to no service

    NewUnitData() = default;
    bool operator==(const NewUnitData&) const = default;

    static void Describe(auto& f) {
        UnitData::Describe(f);
        f("serviceID", &NewUnitData::serviceID);
    }
    // Its own, so that nlohmann never reads or writes it as the base record (losing serviceID).
    NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(NewUnitData, isEnable, pos, rot, id, name, isVisible, backpackList,
                                                serviceID)
};

}  // namespace game
