#pragma once
// What the resource tests share: parameter lists written inline, the engine on the fixtures
// folder with the resource asset types registered, and a component whose fields refer to assets.

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "engine/data/AssetRegistry.h"
#include "engine/scene/Component.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/scene/Engine.h"
#include "resources/CraftItemSO.h"
#include "resources/ResourcesAssets.h"
#include "resources/UnitSO.h"
#include "resources/WeaponSO.h"

namespace resourcestest {

inline game::TaggedParametersList Params(std::initializer_list<std::pair<const char*, const char*>> entries) {
    game::TaggedParametersList list;
    for (const auto& [name, value] : entries) list.push_back(std::make_shared<game::AdditionalParameters>(name, value));
    return list;
}

inline std::vector<std::string> ParamNames(const game::TaggedParametersList& list) {
    std::vector<std::string> out;
    for (const auto& p : list) out.push_back(p->paramName);
    return out;
}

// A scene component holding data assets, as a service holds its SOData.
class AssetUser : public engine::Component {
public:
    std::shared_ptr<game::CraftItemSO> SOData;
    std::shared_ptr<game::IScriptableObjectData> anyData;
    std::vector<std::shared_ptr<game::UnitSO>> units;
    std::shared_ptr<game::WeaponSO> weapon;

    float startedWithDistance = -1;  // what Start read from SOData
    void Start() override {
        if (SOData) startedWithDistance = SOData->GetDistanceToStop();
    }

    static void Describe(auto& f) {
        f("SOData", &AssetUser::SOData)("anyData", &AssetUser::anyData)("units", &AssetUser::units)(
            "weapon", &AssetUser::weapon);
    }
};

inline void RegisterResourcesTestTypes() {
    game::RegisterResourcesAssets(engine::AssetRegistry::Global());
    engine::ComponentRegistry::Global().Register<AssetUser>("AssetUser");
}

inline engine::EngineSettings FixtureSettings() {
    engine::EngineSettings s;
    s.contentDir = PARK_TEST_FIXTURES;
    return s;
}

}  // namespace resourcestest
