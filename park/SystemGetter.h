#pragma once
// SystemGetter: the one holder of the level's systems, bound in the level's container by its
// installer and injected into the park's components. So far only what the saving manager needs:
// the container that injects its records.
//
// Lifetime: the references read null once their objects are gone with the scene.

#include "engine/core/Ref.h"
#include "engine/scene/Container.h"

namespace game {

struct SystemGetter {
    engine::Ref<engine::Container> container;  // the level's dependency-injection container
};

}  // namespace game
