/*
 * Turns a stored template file name into objects by handing it to the SceneReader of the scene's
 * engine, and reads such a name from JSON. Both Instantiate overloads end in the one that takes a
 * scene, so the empty-name check sits there alone. Reading fails through the context, which knows
 * the JSON path, whereas instantiating logs and returns null.
 */
#include "engine/data/TemplateRef.h"

#include "engine/scene/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/SceneReader.h"

namespace engine {

GameObject* TemplateRef::Instantiate(Scene& scene, Transform* parent, const InstantiateSettings& settings) const {
    if (file_.empty()) {
        Log::Error("Instantiate: the template reference names no template");
        return nullptr;
    }
    return scene.GetEngine().GetService<SceneReader>().Instantiate(file_, scene, parent, settings);
}

GameObject* TemplateRef::Instantiate(Transform& parent, const InstantiateSettings& settings) const {
    return Instantiate(parent.GetGameObject().GetScene(), &parent, settings);
}

void FieldReader<TemplateRef>::Read(const nlohmann::json& j, TemplateRef& out, const ReadContext& ctx) {
    constexpr const char* shape = R"(expected a template reference {"template": file} or null)";
    // Cleared first, so that a JSON null leaves an empty reference instead of the field's former
    // value.
    out = TemplateRef();
    if (j.is_null()) return;
    if (!j.is_object()) ctx.Fail(fmt::format("{}, got {}", shape, JsonKind(j)));
    std::string file;
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.key() != "template") ctx.Member(it.key()).Fail(fmt::format("unknown key; {}", shape));
        ReadValue(it.value(), file, ctx.Member("template"));
    }
    if (file.empty()) ctx.Fail(shape);
    // Without a reader in the environment the name is stored unchecked.
    if (SceneReader* reader = ctx.Env().reader) {
        try {
            reader->GetTemplate(file);
        } catch (const SceneLoadError& e) {
            ctx.Member("template").Fail(e.what());
        }
    }
    out = TemplateRef(std::move(file));
}

}  // namespace engine
