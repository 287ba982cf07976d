#pragma once
// The interface toolkit's first widgets: images and texts held as data. Headless they only keep
// their state (tests and the terminal read it); the window mode draws them later.

#include <glm/glm.hpp>

#include <string>

#include "engine/scene/Component.h"

namespace engine {

// A sprite with a colour; Filled images show only `fillAmount` of themselves (bars).
class Image : public Component {
public:
    enum class Type { Simple = 0, Sliced = 1, Filled = 2 };
    std::string sprite;             // sprite name in content/
    glm::vec4 color{1.0f};          // RGBA, 0..1
    Type imageType = Type::Simple;
    float fillAmount = 1.0f;        // 0..1 (clamped when set through SetFillAmount)
    bool raycastTarget = true;

    void SetFillAmount(float amount) { fillAmount = amount < 0 ? 0 : (amount > 1 ? 1 : amount); }
};

// A line of rich text.
class Text : public Component {
public:
    std::string text;
    float fontSize = 14.0f;          // points
    glm::vec4 color{0, 0, 0, 1.0f};  // RGBA, 0..1
};

}  // namespace engine
