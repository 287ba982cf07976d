#pragma once
// IIDExtention: an object with a string ID (saved state and registry lookups are keyed by it).

#include <string>

namespace engine {
class GameObject;
}

namespace game {

class IIDExtention {
public:
    virtual ~IIDExtention() = default;
    virtual void SetID(std::string id) = 0;
    virtual std::string GetID() const = 0;
    // Its scene object. The signature is Component::GetGameObject's, so a component implements it
    // by forwarding to the component's own.
    virtual engine::GameObject& GetGameObject() const = 0;
    // The object itself.
    virtual IIDExtention& GetObject() = 0;
};

}  // namespace game
