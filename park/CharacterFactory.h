#pragma once
// CharacterFactory: makes the park's characters (customers, staff) from the character templates
// of the shared-object registry and places them on the navigation mesh inside the collider of
// the scene object "CharactersSpawnArea", under the scene object "CharactersFolder".
//
// A shared system: stores itself in `shared` and reports to the start-up gate in its creation
// step; `shared` is cleared when it is destroyed.
//
// The template ID of a unit record is its `id` ("Employyer"), "Character" without a record; the
// registry picks one of the IDs that contain it. Without such a template nothing is made: the
// answer is empty and an error says what to add. Callers that charge for a character must
// charge only for what they got.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/scene/Transform.h"
#include "world/AbstractCharacterFactory.h"

namespace engine {
class Collider;
}

namespace game {

class AbstractUnit;
struct SystemGetter;
struct UnitData;

class CharacterFactory : public AbstractCharacterFactory {
public:
    static constexpr std::string_view TypeName = "CharacterFactory";
    static constexpr std::string_view DefaultCharacterID = "Character";
    static constexpr std::string_view SpawnAreaName = "CharactersSpawnArea";
    static constexpr std::string_view FolderName = "CharactersFolder";
    static constexpr float NavMeshSearchDistance = 10;  // world units around the drawn point

    static engine::Ref<CharacterFactory> shared;  // the level's instance; null when there is none
    std::shared_ptr<SystemGetter> systemGetter;   // injected

    static void Describe(auto& /*f*/) {}
    static void Inject(auto& i) { i("systemGetter", &CharacterFactory::systemGetter); }

    void Awake() override;
    void OnDestroy() override;

    // `count` (>= 0) new units from the template of `data`'s id (none: "Character"), each with
    // the ID `idText` when it is not empty, else its own. Fewer (or none) when a template is
    // missing or holds no unit (logged).
    std::vector<engine::Ref<AbstractUnit>> CreateCharacters(int count, const UnitData* data,
                                                            const std::string& idText) override;

private:
    // The spawn area's collider and the folder, looked up by name once and kept.
    engine::Collider* SpawnArea();
    engine::Transform* Folder();
    engine::Ref<engine::Collider> spawnArea;
    engine::Ref<engine::Transform> folder;
};

}  // namespace game
