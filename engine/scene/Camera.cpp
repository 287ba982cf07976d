/*
 * Keeps one shared list of enabled cameras, from which Main picks, and converts points between
 * world, viewport and screen space. The projections rest on HalfExtentAt, half the view's size at
 * a given depth: going to the viewport divides by it, coming back multiplies by it. Screen
 * conversions pass through viewport space, and rays are built from unprojected points. No
 * projection is cached, so a call sees the transform, fields and screen size of that moment.
 */
#include "engine/scene/Camera.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Screen.h"

namespace engine {
namespace {

// The cameras whose OnEnable ran and whose OnDisable has not (one engine exists at a time).
std::vector<Camera*>& EnabledCameras() {
    // Built on first use, so it does not depend on the order in which static objects are
    // initialised.
    static std::vector<Camera*> cameras;
    return cameras;
}

void Unlist(Camera* camera) {
    std::erase(EnabledCameras(), camera);
}

// Below this distance from the camera's plane a perspective depth is held off zero.
constexpr float kMinDepth = 1e-6f;
// The tangent of half the angle is 0 at 0 degrees and blows up at 180; these limits keep the
// extent usable as a divisor.
constexpr float kMinFieldOfView = 1e-3f;        // degrees
constexpr float kMaxFieldOfView = 180 - 1e-3f;  // degrees
constexpr float kMinOrthographicSize = 1e-6f;   // world units

}  // namespace

// Covers a camera freed while still listed, which would leave a dangling pointer for Main; after
// OnDisable it finds nothing to erase.
Camera::~Camera() {
    Unlist(this);
}

void Camera::OnEnable() {
    // A second OnEnable without an OnDisable between them must not list the camera twice.
    if (std::find(EnabledCameras().begin(), EnabledCameras().end(), this) == EnabledCameras().end())
        EnabledCameras().push_back(this);
}

void Camera::OnDisable() {
    Unlist(this);
}

Camera* Camera::Main() {
    Engine* engine = Engine::TryCurrent();
    if (!engine) return nullptr;
    std::vector<Camera*> tagged;
    for (Camera* c : EnabledCameras())
        if (c->IsActiveAndEnabled() && c->GetGameObject().CompareTag(MainCameraTag) &&
            &c->GetScene().GetEngine() == engine)
            tagged.push_back(c);
    // With at most one candidate the order cannot matter, so the walk through the scenes is
    // skipped.
    if (tagged.size() <= 1) return tagged.empty() ? nullptr : tagged.front();
    // Several: the first in scene order.
    for (const auto& scene : engine->Scenes()) {
        Camera* found = nullptr;
        scene->VisitObjects(false, [&](const GameObject& go) {
            if (!go.CompareTag(MainCameraTag)) return true;
            for (const auto& component : go.Components())
                for (Camera* c : tagged)
                    if (c == component.get()) {
                        found = c;
                        return false;
                    }
            return true;
        });
        if (found) return found;
    }
    // No visited object held a candidate: fall back to the one that was listed earliest.
    return tagged.front();
}

float Camera::GetAspect() const {
    return static_cast<float>(Screen::Width()) / static_cast<float>(Screen::Height());
}
int Camera::GetPixelWidth() const {
    return Screen::Width();
}
int Camera::GetPixelHeight() const {
    return Screen::Height();
}

// An orthographic view ignores depth. In perspective, a 60 degree field of view at depth 10 gives
// a half height of 10 * tan(30°), about 5.77; a negative depth gives negative extents, hence the
// mirrored points behind the camera.
glm::vec2 Camera::HalfExtentAt(float depth) const {
    float halfHeight;
    if (orthographic) {
        halfHeight = std::max(std::abs(orthographicSize), kMinOrthographicSize);
    } else {
        const float fov = std::clamp(fieldOfView, kMinFieldOfView, kMaxFieldOfView);
        halfHeight = depth * std::tan(glm::radians(fov) * 0.5f);
    }
    return {halfHeight * GetAspect(), halfHeight};
}

// With an unrotated orthographic camera at the origin, size 5 and aspect 2, the half extent is
// (10, 5), so world (5, 2.5, 10) maps to (0.75, 0.75, 10).
glm::vec3 Camera::WorldToViewportPoint(const glm::vec3& world) const {
    const Transform& t = GetTransform();
    const glm::vec3 local = glm::inverse(t.GetRotation()) * (world - t.GetPosition());
    float depth = local.z;
    // Keeps the sign, so points just behind the plane still mirror. Only the divisor is adjusted;
    // the returned z is the true depth.
    if (!orthographic && std::abs(depth) < kMinDepth) depth = depth < 0 ? -kMinDepth : kMinDepth;
    const glm::vec2 half = HalfExtentAt(depth);
    return {0.5f + 0.5f * local.x / half.x, 0.5f + 0.5f * local.y / half.y, local.z};
}

glm::vec3 Camera::ViewportToWorldPoint(const glm::vec3& viewport) const {
    const Transform& t = GetTransform();
    const glm::vec2 half = HalfExtentAt(viewport.z);
    // Undoes WorldToViewportPoint: x 0.75 with a half width of 10 gives (0.75 - 0.5) * 2 * 10 = 5.
    const glm::vec3 local((viewport.x - 0.5f) * 2.0f * half.x, (viewport.y - 0.5f) * 2.0f * half.y,
                          viewport.z);
    return t.GetPosition() + t.GetRotation() * local;
}

glm::vec3 Camera::ScreenToViewportPoint(const glm::vec3& screen) const {
    return {screen.x / static_cast<float>(Screen::Width()), screen.y / static_cast<float>(Screen::Height()),
            screen.z};
}

glm::vec3 Camera::ViewportToScreenPoint(const glm::vec3& viewport) const {
    return {viewport.x * static_cast<float>(Screen::Width()),
            viewport.y * static_cast<float>(Screen::Height()), viewport.z};
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}

glm::vec3 Camera::ScreenToWorldPoint(const glm::vec3& screen) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Ray Camera::ViewportPointToRay(const glm::vec2& viewport) const {
    const Transform& t = GetTransform();
    // The direction from depth 1, so that a near plane at 0 still gives one.
    const glm::vec3 direction =
        orthographic ? t.GetForward() : ViewportToWorldPoint({viewport, 1.0f}) - t.GetPosition();
    // In orthographic mode the origin moves with the viewport point while the direction stays the
    // same.
    return Ray(ViewportToWorldPoint({viewport, nearClipPlane}), direction);
}

Ray Camera::ScreenPointToRay(const glm::vec2& screen) const {
    return ViewportPointToRay(glm::vec2(ScreenToViewportPoint({screen, 0.0f})));
}

}  // namespace engine
