#pragma once
// GUID text: version-4 GUIDs in their standard 8-4-4-4-12 form of lower-case hex digits
// ("3f2b9c1e-7a4d-4e2f-9b1c-0d5e6f7a8b9c"), drawn from a seeded engine::Random so that a run with
// the same seed makes the same IDs.

#include <string>
#include <string_view>

#include "engine/core/Random.h"

namespace engine {

// A new GUID from `random` (two draws of it), version 4, variant 1.
std::string NewGuid(Random& random);
// The same from the current engine's generator (Random::Global()).
std::string NewGuid();
// Whether `text` has the 8-4-4-4-12 form (hex digits of either case, hyphens between the groups).
bool IsGuidText(std::string_view text);

}  // namespace engine
