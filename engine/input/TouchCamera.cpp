/*
 * Turns finger movement into camera movement and pinches into zoom. A drag casts two view rays
 * onto the ground plane, one through the old finger position and one through the new, and shifts
 * the camera by the difference; a pinch divides whichever zoom field the projection uses. Unusable
 * input changes nothing, and the input methods return true when the camera really changed.
 */
#include "engine/input/TouchCamera.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Screen.h"
#include "engine/scene/Transform.h"

namespace engine {
namespace {

// Below this the view ray runs along the ground and meets it nowhere useful.
constexpr float kGrazing = 1e-6f;

bool Finite(glm::vec2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// Returns a reference, so callers read and write the field of the current projection through one
// path.
float& ZoomOf(Camera& camera) {
    return camera.orthographic ? camera.orthographicSize : camera.fieldOfView;
}

}  // namespace

// ---- drag ------------------------------------------------------------------------------------

bool CameraDragGesture::Drag(glm::vec2 screenDelta) {
    const glm::vec2 centre(static_cast<float>(Screen::Width()) * 0.5f,
                           static_cast<float>(Screen::Height()) * 0.5f);
    return DragFrom(centre, screenDelta);
}

bool CameraDragGesture::DragFrom(glm::vec2 screenPoint, glm::vec2 screenDelta) {
    if (!IsActiveAndEnabled() || !Finite(screenPoint) || !Finite(screenDelta)) return false;
    const Camera* camera = GetComponent<Camera>();
    if (!camera) return false;
    // Both rays are cast before the camera moves; casting the second one afterwards would measure
    // against a different view.
    const auto from = GroundPoint(*camera, screenPoint);
    const auto to = GroundPoint(*camera, screenPoint + screenDelta * std::max(0.0f, sensitivity));
    if (!from || !to) return false;
    // Moving the camera by (from - to) brings `from` under the finger's new place.
    Transform& t = GetTransform();
    const glm::vec3 before = t.GetPosition();
    glm::vec3 after = before + glm::vec3(from->x - to->x, 0.0f, from->z - to->z);
    if (useBounds) {
        // std::clamp is undefined when its upper limit is below the lower one, so reversed bounds
        // collapse to boundsMin here.
        after.x = std::clamp(after.x, boundsMin.x, std::max(boundsMin.x, boundsMax.x));
        after.z = std::clamp(after.z, boundsMin.y, std::max(boundsMin.y, boundsMax.y));
    }
    if (after == before) return false;
    t.SetPosition(after);
    return true;
}

std::optional<glm::vec3> CameraDragGesture::GroundPoint(const Camera& camera, glm::vec2 screenPoint) const {
    const Ray ray = camera.ScreenPointToRay(screenPoint);
    if (std::abs(ray.direction.y) < kGrazing) return std::nullopt;
    const float distance = (groundHeight - ray.origin.y) / ray.direction.y;
    // A negative distance puts the plane behind the ray's origin. Written as a negation, the test
    // also rejects NaN.
    if (!(distance >= 0) || !std::isfinite(distance)) return std::nullopt;
    return ray.GetPoint(distance);
}

// ---- pinch -----------------------------------------------------------------------------------

bool CameraPinchGesture::Pinch(float factor) {
    if (!IsActiveAndEnabled() || !(factor > 0) || !std::isfinite(factor)) return false;
    Camera* camera = GetComponent<Camera>();
    if (!camera) return false;
    float& zoom = ZoomOf(*camera);
    // With zoom 10 and the default range 2 to 20, factor 2 gives 5, while factor 0.25 asks for 40
    // and stops at 20.
    const float next = std::clamp(zoom / factor, minZoom, std::max(minZoom, maxZoom));
    if (next == zoom) return false;
    zoom = next;
    return true;
}

float CameraPinchGesture::GetZoom() const {
    Camera* camera = GetComponent<Camera>();
    return camera ? ZoomOf(*camera) : 0.0f;
}

float CameraPinchGesture::GetNormalizedZoom() const {
    // An empty range would divide by zero below, so it reads as 0.
    if (!(maxZoom > minZoom)) return 0.0f;
    return std::clamp((GetZoom() - minZoom) / (maxZoom - minZoom), 0.0f, 1.0f);
}

void CameraPinchGesture::SetZoom(float zoom) {
    Camera* camera = GetComponent<Camera>();
    if (!camera || !std::isfinite(zoom)) return;
    ZoomOf(*camera) = std::clamp(zoom, minZoom, std::max(minZoom, maxZoom));
}

void CameraPinchGesture::SetNormalizedZoom(float normalized) {
    if (!std::isfinite(normalized)) return;
    // With the range 2 to 20, 0.25 gives 2 + 0.25 * 18 = 6.5.
    SetZoom(minZoom + std::clamp(normalized, 0.0f, 1.0f) * (std::max(minZoom, maxZoom) - minZoom));
}

}  // namespace engine
