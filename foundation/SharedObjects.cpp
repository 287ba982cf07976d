/*
 * Looks up icons and object templates in two lists by scanning them in order, and copies templates
 * into a scene. The random lookup first collects the IDs that contain a given text and then picks
 * one; the loot lookup turns a resource type into its name and goes through the exact-ID search.
 * MakeCopy is the last step of the header's InstantiateObject.
 */
#include "foundation/SharedObjects.h"

#include "engine/core/Random.h"

namespace game {

engine::Ref<SharedObjects> SharedObjects::shared;

void SharedObjects::Awake() {
    // Set before reporting, so code that runs in response to the report already finds the
    // instance.
    shared = this;
    ReportReadyToInitializer();
}

void SharedObjects::OnDestroy() {
    // If a newer instance has already replaced this one, its reference is left alone.
    if (shared == this) shared = nullptr;
}

std::optional<std::string> SharedObjects::GetResourceSprite(ResourceType type) const {
    for (const ResourceTypeSpriteData& entry : resourceTypeSpriteDatasList)
        if (entry.resourceType == type) return entry.sprite;
    engine::Log::Error("No icon for: {0}", ToString(type));
    return std::nullopt;
}

std::optional<engine::TemplateRef> SharedObjects::GetIDGameObjectData(const std::string& id) const {
    for (const IDGameObjectData& entry : iDGameObjectDatasList)
        if (entry.id == id) return entry.gameObject;
    engine::Log::Error("No object for: {}", id);
    return std::nullopt;
}

std::vector<std::string> SharedObjects::GetArrIDBasedOnDefaultID(const std::string& id) const {
    std::vector<std::string> ids;
    // The match is case-sensitive and may sit anywhere: "Box" finds "WorkerBox". An ID listed
    // twice is collected twice and so is twice as likely in the random pick.
    for (const IDGameObjectData& entry : iDGameObjectDatasList)
        if (entry.id.find(id) != std::string::npos) ids.push_back(entry.id);
    if (ids.empty()) engine::Log::Error("No object for: {}", id);
    return ids;
}

std::optional<std::string> SharedObjects::GetRandomIDBasedOnDefaultID(const std::string& id) const {
    std::vector<std::string> ids = GetArrIDBasedOnDefaultID(id);
    if (ids.empty()) return std::nullopt;
    const int pick = engine::Random::Global().Range(0, static_cast<int>(ids.size()));
    return std::move(ids[static_cast<size_t>(pick)]);
}

std::optional<engine::TemplateRef> SharedObjects::GetLootPrefab(ResourceType type) const {
    return GetIDGameObjectData(std::string(ToString(type)));
}

engine::GameObject* SharedObjects::MakeCopy(const engine::TemplateRef& templateRef, engine::Transform* parent) {
    // A copy with a parent is made in the parent's scene, which need not be the registry's own.
    engine::Scene& scene = parent ? parent->GetGameObject().GetScene() : GetScene();
    return templateRef.Instantiate(scene, parent);
}

}  // namespace game
