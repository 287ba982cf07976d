#pragma once
// LineRenderer: a line through points, held as data (headless nothing is drawn; a window mode
// would draw it). Units: world units (or the object's local space when useWorldSpace is false);
// widths in the same units; colour RGBA 0..1.

#include <glm/glm.hpp>
#include <vector>

#include "engine/scene/Component.h"

namespace engine {

class LineRenderer : public Component {  // registered as "LineRenderer"
public:
    // How many points the line has, >= 0. Raising it adds points at the origin; lowering it
    // drops the last ones (the points are kept to this count whenever they are read or set).
    int positionCount = 0;
    std::vector<glm::vec3> positions;
    bool useWorldSpace = true;
    bool loop = false;  // the last point joins the first
    float startWidth = 0.1f, endWidth = 0.1f;
    glm::vec4 color{1.0f};

    // A scene file that lists positions without a positionCount gets them all.
    void Awake() override;

    // Sets every point (positionCount becomes their number).
    void SetPositions(const std::vector<glm::vec3>& points);
    // One point, 0 <= index < positionCount; an index out of range is refused with a logged error.
    void SetPosition(int index, const glm::vec3& point);
    // One point; the origin for an index out of range.
    glm::vec3 GetPosition(int index);
    // The points, positionCount of them.
    const std::vector<glm::vec3>& GetPositions();

private:
    void Fit();  // positions to positionCount
};

}  // namespace engine
