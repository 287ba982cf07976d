#pragma once
// Camera: maps world points to the screen and back, and screen points to rays. It looks along its
// transform's forward (+z local) with +y up and +x to the right; the transform's scale is ignored.
//
// Spaces. Screen points are pixels from the bottom-left corner of the Screen (x right, y up);
// viewport points are screen points divided by the screen size (0..1 across the view). In both,
// z is the distance along the camera's forward from its position (world units; negative behind
// it). A perspective camera's points behind it map to mirrored x and y.

#include <glm/glm.hpp>
#include <string_view>

#include "engine/scene/Component.h"
#include "engine/core/Shapes.h"

namespace engine {

class Camera : public Component {
public:
    static constexpr std::string_view MainCameraTag = "MainCamera";

    bool orthographic = false;
    float orthographicSize = 5.0f;  // half the view height, world units, > 0
    float fieldOfView = 60.0f;      // vertical, degrees, in (0, 180)
    float nearClipPlane = 0.3f;     // world units, > 0
    float farClipPlane = 1000.0f;   // world units, > nearClipPlane

    ~Camera() override;

    // The first enabled camera on an active object tagged "MainCamera" in the current engine's
    // live scenes (scenes in load order, objects in scene order); null if there is none.
    static Camera* Main();

    // Width / height of the Screen.
    float GetAspect() const;
    int GetPixelWidth() const;
    int GetPixelHeight() const;

    glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
    // `screen.z` is the distance along forward.
    glm::vec3 ScreenToWorldPoint(const glm::vec3& screen) const;
    glm::vec3 WorldToViewportPoint(const glm::vec3& world) const;
    // `viewport.z` is the distance along forward.
    glm::vec3 ViewportToWorldPoint(const glm::vec3& viewport) const;
    glm::vec3 ScreenToViewportPoint(const glm::vec3& screen) const;
    glm::vec3 ViewportToScreenPoint(const glm::vec3& viewport) const;
    // The ray from the near plane through a screen (or viewport) point; z is ignored. A perspective
    // ray points away from the camera's position, an orthographic one along forward.
    Ray ScreenPointToRay(const glm::vec2& screen) const;
    Ray ScreenPointToRay(const glm::vec3& screen) const { return ScreenPointToRay(glm::vec2(screen)); }
    Ray ViewportPointToRay(const glm::vec2& viewport) const;
    Ray ViewportPointToRay(const glm::vec3& viewport) const {
        return ViewportPointToRay(glm::vec2(viewport));
    }

    // Enabled cameras are listed for Main().
    void OnEnable() override;
    void OnDisable() override;

private:
    // Half the view's width and height at `depth` along forward (world units).
    glm::vec2 HalfExtentAt(float depth) const;
};

}  // namespace engine
