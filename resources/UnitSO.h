#pragma once
// UnitSO: the data asset of a unit: its speed and tagged parameters.

#include <string>

#include "engine/data/DataAsset.h"
#include "resources/TaggedParameters.h"

namespace game {

class UnitSO : public engine::DataAsset, public ITaggedParameters {
public:
    static constexpr std::string_view TypeName = "UnitSO";

    float moveSpeed = 0;  // world units per second
    TaggedParametersList additionalParameters;

    UnitSO() = default;

    static void Describe(auto& f) { f("moveSpeed", &UnitSO::moveSpeed)("additionalParameters", &UnitSO::additionalParameters); }

    virtual float GetMoveSpeed() const { return moveSpeed; }
    // Every unit starts with 100.
    virtual float GetHealth() const { return 100; }

    const TaggedParametersList* TaggedParameters() const override { return &additionalParameters; }
    std::string TaggedParametersOwner() const override { return DataAssetLabel(*this, TypeName); }
};

}  // namespace game
