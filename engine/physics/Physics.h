#pragma once
// Physics: ray casts and sphere overlaps against the colliders of the current engine's live
// scenes, and layer masks.
//
// Layers: GameObject::layer is 0..31; a layer mask has bit (1 << layer) set for each layer it
// takes in. An object whose layer is outside 0..31 is in no mask.
// Ray casts: only colliders enabled on active objects count (see Collider.h). The direction need
// not be unit length; a zero direction hits nothing. A ray that starts inside a shape does not hit
// it. Distances are world units along the normalised direction.
// Results hold Refs: they read null once the collider is destroyed.

#include <initializer_list>
#include <limits>
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/core/Ref.h"
#include "engine/core/Shapes.h"
#include "engine/scene/Transform.h"

namespace engine {

// RaycastHit: where a ray met a collider.
struct RaycastHit {
    Ref<Collider> collider;
    Ref<Transform> transform;  // the collider's transform
    glm::vec3 point{0.0f};     // world
    glm::vec3 normal{0.0f};    // outward surface normal, unit
    float distance = 0;        // from the ray's origin, world units, >= 0
};

// Physics: static queries over the live scenes' physics worlds.
class Physics {
public:
    static constexpr int AllLayers = ~0;
    static constexpr int NoLayers = 0;
    static constexpr int MaxLayer = 31;
    static constexpr float Infinity = std::numeric_limits<float>::infinity();

    // The mask of one layer (0..31); 0 for a layer out of range.
    static constexpr int LayerMask(int layer) {
        return layer >= 0 && layer <= MaxLayer ? static_cast<int>(1u << static_cast<unsigned>(layer)) : 0;
    }
    // The mask of several layers.
    static constexpr int LayerMask(std::initializer_list<int> layers) {
        int mask = 0;
        for (int layer : layers) mask |= LayerMask(layer);
        return mask;
    }
    // Whether `layer` is in `layerMask`.
    static constexpr bool IsInLayerMask(int layer, int layerMask) {
        return (LayerMask(layer) & layerMask) != 0;
    }

    // The nearest hit within maxDistance (world units); `hit` is left alone when there is none.
    static bool Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit,
                        float maxDistance = Infinity, int layerMask = AllLayers, bool hitTriggers = true);
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = Infinity,
                        int layerMask = AllLayers, bool hitTriggers = true);
    // Every hit within maxDistance, nearest first (equal distances keep the scenes' collider order).
    static std::vector<RaycastHit> RaycastAll(const glm::vec3& origin, const glm::vec3& direction,
                                              float maxDistance = Infinity, int layerMask = AllLayers,
                                              bool hitTriggers = true);
    static std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = Infinity,
                                              int layerMask = AllLayers, bool hitTriggers = true);
    // Every collider that touches the sphere (center in world space, radius in world units, >= 0;
    // surfaces touching count), in scene order then collider order. Costs every collider of the
    // live scenes (a bounds test each): not for per-frame loops over many objects.
    static std::vector<Ref<Collider>> OverlapSphere(const glm::vec3& center, float radius,
                                                    int layerMask = AllLayers, bool hitTriggers = true);
};

}  // namespace engine
