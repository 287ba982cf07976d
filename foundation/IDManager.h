#pragma once
// IDManager: a component without fields or behaviour; kept so that scenes may name it.

#include "engine/scene/Component.h"

namespace game {

class IDManager : public engine::Component {};

}  // namespace game
