#pragma once
// IDHelper: gives any scene object a string ID (set in the scene or by SetID).

#include <string>

#include "engine/scene/Component.h"
#include "foundation/IIDExtention.h"

namespace game {

class IDHelper : public engine::Component, public IIDExtention {
public:
    std::string id;

    static void Describe(auto& f) { f("id", &IDHelper::id); }

    void SetID(std::string newId) override { id = std::move(newId); }
    std::string GetID() const override { return id; }
    engine::GameObject& GetGameObject() const override { return Component::GetGameObject(); }
    IIDExtention& GetObject() override { return *this; }
};

}  // namespace game
