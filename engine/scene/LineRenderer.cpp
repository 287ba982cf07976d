/*
 * The public count and point list may drift apart between calls; SetPosition, GetPosition and
 * GetPositions call Fit to reconcile them before touching a point.
 */
#include "engine/scene/LineRenderer.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace engine {

void LineRenderer::Awake() {
    // A nonzero count wins over the list: 5 points with a count of 3 become 3 at the next Fit.
    if (positionCount == 0) positionCount = static_cast<int>(positions.size());
}

void LineRenderer::Fit() {
    // Clamped first, because a negative count cast to size_t would ask resize for an enormous
    // size.
    positionCount = std::max(positionCount, 0);
    positions.resize(static_cast<size_t>(positionCount), glm::vec3(0.0f));
}

void LineRenderer::SetPositions(const std::vector<glm::vec3>& points) {
    positions = points;
    positionCount = static_cast<int>(points.size());
}

void LineRenderer::SetPosition(int index, const glm::vec3& point) {
    Fit();
    if (index < 0 || index >= positionCount) {
        Log::Error(
            "LineRenderer '{}': SetPosition({}) refused: the line has {} points (raise positionCount first)",
            GetName(), index, positionCount);
        return;
    }
    positions[static_cast<size_t>(index)] = point;
}

glm::vec3 LineRenderer::GetPosition(int index) {
    Fit();
    return index >= 0 && index < positionCount ? positions[static_cast<size_t>(index)] : glm::vec3(0.0f);
}

const std::vector<glm::vec3>& LineRenderer::GetPositions() {
    Fit();
    return positions;
}

}  // namespace engine
