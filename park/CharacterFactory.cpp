/*
 * Creates characters in batches: for each one it draws a template ID, copies the template under
 * the folder, places the copy and gives its unit an ID. The spawn area and folder come from
 * lookups by scene name and are optional, while a missing registry or template ends the batch with
 * a logged error. Units made before such an end are still returned, so callers must go by the size
 * of the answer, not by the count they asked for.
 */
#include "park/CharacterFactory.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/navigation/NavMesh.h"
#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "foundation/SharedObjects.h"
#include "resources/UnitData.h"
#include "world/AbstractUnit.h"

namespace game {

engine::Ref<CharacterFactory> CharacterFactory::shared;

void CharacterFactory::Awake() {
    shared = this;
    ReportReadyToInitializer();
}

void CharacterFactory::OnDestroy() {
    // Another factory may have taken `shared` since; its reference must survive this one's
    // destruction.
    if (shared.Get() == this) shared.Reset();
}

engine::Collider* CharacterFactory::SpawnArea() {
    // A miss is not remembered: while the reference is empty, each call searches the scene again.
    if (!spawnArea)
        if (engine::GameObject* area = GetScene().Find(SpawnAreaName))
            spawnArea = area->GetComponent<engine::Collider>();
    return spawnArea.Get();
}

engine::Transform* CharacterFactory::Folder() {
    if (!folder)
        if (engine::GameObject* found = GetScene().Find(FolderName)) folder = &found->GetTransform();
    return folder.Get();
}

std::vector<engine::Ref<AbstractUnit>> CharacterFactory::CreateCharacters(int count, const UnitData* data,
                                                                          const std::string& idText) {
    std::vector<engine::Ref<AbstractUnit>> created;
    if (count <= 0) return created;
    SharedObjects* objects = SharedObjects::shared.Get();
    if (!objects) {
        engine::Log::Error("{}: no SharedObjects in the level to make characters from; add one", GetName());
        return created;
    }
    const std::string defaultID = data ? data->id : std::string(DefaultCharacterID);
    engine::Collider* area = SpawnArea();
    engine::Transform* parent = Folder();
    engine::Random& random = engine::Random::Global();
    for (int i = 0; i < count; ++i) {
        // Drawn anew for each character, so one batch can mix templates whose IDs contain the
        // default ID.
        const std::optional<std::string> chosen = objects->GetRandomIDBasedOnDefaultID(defaultID);
        engine::GameObject* copy =
            chosen ? objects->InstantiateObject<engine::GameObject>(*chosen, parent) : nullptr;
        AbstractUnit* unit = copy ? copy->GetComponentInChildren<AbstractUnit>(false) : nullptr;
        if (!unit) {
            engine::Log::Error(
                "{}: no character template with a unit for \"{}\"; add one to SharedObjects' "
                "iDGameObjectDatasList",
                GetName(), defaultID);
            // The copy is already in the scene and would stay there without a unit.
            if (copy) GetScene().Destroy(*copy);
            break;  // the next ones would fail alike
        }
        copy->name = defaultID;
        // Without a spawn area the search starts from the world origin.
        glm::vec3 point{0.0f};
        if (area) {
            const engine::Aabb bounds = area->GetBounds();
            point = {random.Range(bounds.min.x, bounds.max.x), 0.0f,
                     random.Range(bounds.min.z, bounds.max.z)};
        }
        engine::NavMeshHit hit;
        // When no mesh point lies within the distance, the drawn point is kept, at height 0.
        if (engine::NavMesh::SamplePosition(point, hit, NavMeshSearchDistance)) point = hit.position;
        copy->GetTransform().SetPosition(point);
        copy->GetTransform().SetEulerAngles({0.0f, static_cast<float>(random.Range(0, 360)), 0.0f});
        // A given idText goes to every unit of the batch, so they then share one ID.
        unit->SetID(idText.empty() ? unit->GetID() : idText);
        created.emplace_back(unit);
    }
    return created;
}

}  // namespace game
