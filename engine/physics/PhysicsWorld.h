#pragma once
// PhysicsWorld: the colliders of one scene (owned by the Scene) and their trigger contacts.
// Colliders join and leave it themselves (Collider::OnEnable / OnDisable). The engine runs Step()
// once per physics step, right after the scene's FixedUpdate; Physics:: ray casts query it.
//
// Trigger rule. A pair of colliders (A, B) is a trigger pair when at least one is a trigger and at
// least one has a Rigidbody on its object or a parent. Colliders of one object, or under one
// body, never pair with each other. On the step on which a pair first overlaps, every component
// of both objects (disabled ones too) gets OnTriggerEnter (each with the other collider); on each later step
// on which it still overlaps, OnTriggerStay; on the first step on which it no longer overlaps (or is no
// longer a trigger pair), OnTriggerExit. Overlap is tested on the current transforms, so bodies
// moved by code (kinematic) are seen where they are now.
//
// Leaving. When a collider of a touching pair is disabled, its object deactivated or destroyed,
// the pair ends at once with OnTriggerExit to both objects (each side that had its Enter), so
// enter and exit counts always balance. A scene that is unloaded sends no exits: its pairs end
// with it. Exits of colliders that leave during this world's event
// calls are held back and sent at the end of those calls, within the same step.
//
// Event order within a step: exits, then enters, then stays; within each, by pair (the colliders'
// order of joining), and within a pair the earlier-joined collider's object first. Each call runs
// inside the engine's guard (an exception is logged and the remaining calls still run).
//
// Broad phase: sort and sweep along the axis on which the colliders' centres spread most. The open
// intervals are kept by class (trigger or not, body or not), so that only pairs that can be trigger
// pairs and whose bounds meet on that axis reach the bounds and exact shape tests.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Shapes.h"

namespace engine {

class Collider;
class Component;
class GameObject;
class Rigidbody;
struct RaycastHit;

class PhysicsWorld {
public:
    PhysicsWorld() = default;
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // One physics step: find the overlapping trigger pairs and send enter, stay and exit.
    void Step();
    // The scene is going: every pair ends with it, silently (no exits into a dying scene).
    void Close();

    // Ray casts against this world's colliders whose object's layer is in layerMask, triggers only
    // when hitTriggers; `ray` has a unit direction, maxDistance is in world units (>= 0).
    // Nearest: the nearest hit into `hit`; false, and `hit` untouched, when there is none.
    bool RaycastNearest(const Ray& ray, float maxDistance, int layerMask, bool hitTriggers,
                        RaycastHit& hit) const;
    // All: appends every hit to `out`, unordered.
    void RaycastAll(const Ray& ray, float maxDistance, int layerMask, bool hitTriggers,
                    std::vector<RaycastHit>& out) const;

    // Appends every collider of this world that touches `sphere` (surfaces touching count) and
    // whose object's layer is in layerMask, triggers only when hitTriggers; in collider order.
    void OverlapSphere(const Sphere& sphere, int layerMask, bool hitTriggers,
                       std::vector<Ref<Collider>>& out) const;

    // Colliders in the world now (enabled, on active objects).
    size_t ColliderCount() const { return colliders_.size(); }
    // Trigger pairs touching now.
    size_t ContactCount() const { return contacts_.size(); }
    // Pairs the broad phase looked at in the last step, and exact shape tests it let through
    // (how well it pruned; with most colliders far apart both stay near the number of contacts).
    size_t LastStepPairChecks() const { return lastPairChecks_; }
    size_t LastStepShapeTests() const { return lastShapeTests_; }

private:
    friend class Collider;

    struct PairKey {
        uint64_t a = 0;  // the lower serial
        uint64_t b = 0;
        auto operator<=>(const PairKey&) const = default;
    };
    struct Contact {
        PairKey key;
        Ref<Collider> a;  // the collider with serial key.a
        Ref<Collider> b;
        bool enteredA = false;  // A's object got its Enter (so it is owed an Exit)
        bool enteredB = false;
    };
    enum class ShapeKind : uint8_t { Box, Sphere };
    // A collider's state for one step.
    struct Proxy {
        Collider* collider = nullptr;
        GameObject* object = nullptr;
        Rigidbody* body = nullptr;
        uint64_t serial = 0;
        Aabb bounds;
        ShapeKind kind = ShapeKind::Box;
        OrientedBox box;
        Sphere sphere;
        bool trigger = false;
    };
    enum class EventKind : uint8_t { Enter, Stay, Exit };

    void Add(Collider& collider);
    void Remove(Collider& collider, bool sendExits);

    // Step phases.
    void BuildProxies();
    void FindOverlaps(std::vector<Contact>& overlaps);
    bool ShapesOverlap(const Proxy& p, const Proxy& q) const;
    Contact* FindContact(const PairKey& key);
    void SendExit(const Contact& contact);
    static void Send(EventKind kind, Collider& self, Collider& other);

    std::vector<Collider*> colliders_;  // registered; Collider::worldIndex_ is the place here
    uint64_t nextSerial_ = 1;
    std::vector<Contact> contacts_;   // sorted by key
    std::vector<Proxy> proxies_;      // scratch of the current step
    std::vector<Contact> heldExits_;  // pairs ended while events were being sent
    bool sending_ = false;
    bool closed_ = false;
    size_t lastPairChecks_ = 0;
    size_t lastShapeTests_ = 0;
};

}  // namespace engine
