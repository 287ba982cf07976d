#pragma once
// TemplateRef: a field that names a template file ({"template": "templates/Bus.json"}) to be
// instantiated later, e.g. by a spawner. Reading it checks that the file exists and parses (the
// parsed template is cached); its content is checked when it is first instantiated, where the
// reader compiles it once for every later instance (engine/data/SceneReader.h).
// InstantiateSettings: overrides for the root of one instantiation.

#include <optional>
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/data/FieldReader.h"

namespace engine {

class Scene;

// Overrides applied to an instance's root before any of it wakes up.
struct InstantiateSettings {
    std::optional<std::string> name;
    std::optional<glm::vec3> position;  // local: relative to the parent
    std::optional<glm::quat> rotation;  // local
    std::optional<bool> active;
};

class TemplateRef {
public:
    TemplateRef() = default;
    explicit TemplateRef(std::string file) : file_(std::move(file)) {}

    // Relative to the content folder; empty when no template is named.
    const std::string& File() const { return file_; }
    bool IsEmpty() const { return file_.empty(); }

    // A new instance under `parent` (null: a new root of `scene`), through the scene's engine's
    // SceneReader. Null when it fails (the error is logged) or when no template is named.
    GameObject* Instantiate(Scene& scene, Transform* parent = nullptr, const InstantiateSettings& settings = {}) const;
    // A new instance under `parent`, in the parent's scene.
    GameObject* Instantiate(Transform& parent, const InstantiateSettings& settings = {}) const;

    bool operator==(const TemplateRef&) const = default;

private:
    std::string file_;
};

template <>
struct FieldReader<TemplateRef> {
    static void Read(const nlohmann::json& j, TemplateRef& out, const ReadContext& ctx);
};

// A file name: read once, copied to every instance of a template that holds one.
template <>
struct detail::IsPlainValue<TemplateRef> : std::true_type {};

}  // namespace engine
