/*
 * Answers ray and sphere queries by asking the physics world of each scene of the current engine
 * and merging the results. Without a current engine, or with unusable input, the queries report
 * nothing.
 */
#include "engine/physics/Physics.h"

#include <algorithm>

#include "engine/scene/Engine.h"

namespace engine {

bool Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit, float maxDistance,
                      int layerMask, bool hitTriggers) {
    return Raycast(Ray(origin, direction), hit, maxDistance, layerMask, hitTriggers);
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask, bool hitTriggers) {
    Engine* engine = Engine::TryCurrent();
    const Ray r(ray.origin, ray.direction);  // a Ray built field by field may not be unit length
    // Written as a negation so that a NaN distance is refused along with negative ones; infinity
    // passes.
    if (!engine || r.direction == glm::vec3(0.0f) || !(maxDistance >= 0)) return false;
    bool found = false;
    RaycastHit best;
    for (const auto& scene : engine->Scenes()) {
        // Each hit shortens the search for later scenes: after one at 12, the next scene is asked
        // only up to 12, and a hit at 9 replaces it while another at 12 does not.
        RaycastHit h;
        // Strictly nearer only, so that on a tie the earlier scene's hit stays.
        if (scene->GetPhysicsWorld().RaycastNearest(r, found ? best.distance : maxDistance, layerMask,
                                                    hitTriggers, h) &&
            (!found || h.distance < best.distance)) {
            best = h;
            found = true;
        }
    }
    // Copied out only at the end, so a miss leaves the caller's hit untouched.
    if (found) hit = best;
    return found;
}

std::vector<RaycastHit> Physics::RaycastAll(const glm::vec3& origin, const glm::vec3& direction,
                                            float maxDistance, int layerMask, bool hitTriggers) {
    return RaycastAll(Ray(origin, direction), maxDistance, layerMask, hitTriggers);
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, int layerMask,
                                            bool hitTriggers) {
    std::vector<RaycastHit> hits;
    Engine* engine = Engine::TryCurrent();
    const Ray r(ray.origin, ray.direction);
    if (!engine || r.direction == glm::vec3(0.0f) || !(maxDistance >= 0)) return hits;
    for (const auto& scene : engine->Scenes())
        scene->GetPhysicsWorld().RaycastAll(r, maxDistance, layerMask, hitTriggers, hits);
    // The scenes append one after another, so distances are mixed until sorted here. The sort must
    // be stable to keep scene order among equal distances.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return hits;
}

std::vector<Ref<Collider>> Physics::OverlapSphere(const glm::vec3& center, float radius, int layerMask,
                                                 bool hitTriggers) {
    std::vector<Ref<Collider>> hits;
    Engine* engine = Engine::TryCurrent();
    // A NaN radius fails this test too; a radius of 0 is allowed and tests a point.
    if (!engine || !(radius >= 0)) return hits;
    const Sphere sphere{center, radius};
    for (const auto& scene : engine->Scenes())
        scene->GetPhysicsWorld().OverlapSphere(sphere, layerMask, hitTriggers, hits);
    return hits;
}

}  // namespace engine
