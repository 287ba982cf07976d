#pragma once
// DataStructures: an empty holder class, kept for the names that refer to it.

namespace game {

class DataStructures {};

}  // namespace game
