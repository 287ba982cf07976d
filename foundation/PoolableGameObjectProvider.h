#pragma once
// PoolableGameObjectProvider: the templates of the object pools, by pool name (set in the scene).

#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/data/TemplateRef.h"

namespace game {

struct PoolObjectInfo {
    std::string ObjectName;          // the pool's name; the game uses resource-type names for loot
    engine::TemplateRef GameObject;  // the template its objects are made from

    static void Describe(auto& f) {
        f("ObjectName", &PoolObjectInfo::ObjectName)("GameObject", &PoolObjectInfo::GameObject);
    }
};

class PoolableGameObjectProvider : public engine::Component {
public:
    std::vector<PoolObjectInfo> poolObjectInfos;

    static void Describe(auto& f) { f("poolObjectInfos", &PoolableGameObjectProvider::poolObjectInfos); }

    // The first entry named `objectName`, or null.
    const PoolObjectInfo* Find(const std::string& objectName) const {
        for (const PoolObjectInfo& info : poolObjectInfos)
            if (info.ObjectName == objectName) return &info;
        return nullptr;
    }
};

}  // namespace game
