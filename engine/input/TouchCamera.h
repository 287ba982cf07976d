#pragma once
// The camera's touch gestures: drag to move over the park, pinch to zoom. Both go on the camera's
// object next to its Camera and are switched off and on through their enabled flag; while
// disabled (or on an inactive object) they ignore input. Headless, tests and the game's code call
// Drag and Pinch directly; the window mode feeds them mouse drags and the wheel.

#include <glm/glm.hpp>
#include <optional>

#include "engine/scene/Component.h"

namespace engine {

class Camera;

// CameraDragGesture: moves the camera over the ground plane so that the ground point under the
// finger stays under the finger. The camera keeps its height and rotation.
class CameraDragGesture : public Component {
public:
    float groundHeight = 0.0f;    // world y of the ground plane
    float sensitivity = 1.0f;     // multiplies the finger's movement, >= 0
    bool useBounds = false;       // keep the camera's world x and z within [boundsMin, boundsMax]
    glm::vec2 boundsMin{-50.0f};  // world x, z
    glm::vec2 boundsMax{50.0f};   // world x, z; >= boundsMin

    // A finger moved by `screenDelta` (pixels, y up) from the screen centre. Returns whether the
    // camera moved: false while disabled, without a Camera, or when the view misses the ground.
    bool Drag(glm::vec2 screenDelta);
    // The same from `screenPoint` (pixels from the bottom-left).
    bool DragFrom(glm::vec2 screenPoint, glm::vec2 screenDelta);

private:
    std::optional<glm::vec3> GroundPoint(const Camera& camera, glm::vec2 screenPoint) const;
};

// CameraPinchGesture: zooms by changing the camera's orthographic size (orthographic) or field of
// view (perspective), within [minZoom, maxZoom] in that unit.
class CameraPinchGesture : public Component {
public:
    float minZoom = 2.0f;   // world units (orthographic size) or degrees (field of view), > 0
    float maxZoom = 20.0f;  // same unit, >= minZoom

    // Fingers spread by `factor` (> 1 zooms in: zoom / factor, < 1 zooms out), clamped to the range.
    // Returns whether the zoom changed: false while disabled, without a Camera, for a factor <= 0
    // or not finite, or at the end of the range.
    bool Pinch(float factor);

    // The camera's zoom now (orthographic size or field of view); 0 without a Camera.
    float GetZoom() const;
    // 0 at minZoom (closest) to 1 at maxZoom (farthest).
    float GetNormalizedZoom() const;
    // Set by code (not input, so also while disabled); clamped to the range.
    void SetZoom(float zoom);
    void SetNormalizedZoom(float normalized);
};

}  // namespace engine
