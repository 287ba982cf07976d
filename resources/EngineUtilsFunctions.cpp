/*
 * Appends default tagged parameters directly to the list an asset exposes through
 * MutableTaggedParameters. Each addition is checked by name first, so a second run adds nothing.
 */
#include "resources/EngineUtilsFunctions.h"

#include <algorithm>
#include <string_view>

#include "resources/TaggedParameters.h"

namespace game {
namespace {

bool HasParameterContaining(const TaggedParametersList& list, std::string_view part) {
    // Null entries are skipped, and the match is a case-sensitive substring search.
    return std::any_of(list.begin(), list.end(),
                       [part](const auto& p) { return p && p->paramName.find(part) != std::string::npos; });
}

// The test is one-way: an existing "OpenTimeBonus" blocks adding "OpenTime", but an existing
// "Open" does not.
void AddUnlessContained(TaggedParametersList& list, std::string_view name, std::string_view value) {
    if (!HasParameterContaining(list, name))
        list.push_back(std::make_shared<AdditionalParameters>(std::string(name), std::string(value)));
}

}  // namespace

void EngineUtilsFunctions::AddNameDescriptionParamsToSO(ITaggedParameters& data) {
    TaggedParametersList* list = data.MutableTaggedParameters();
    if (!list) return;
    AddUnlessContained(*list, "Name", "Write Name In SO");
    AddUnlessContained(*list, "Description", "Write Description In SO");
}

void EngineUtilsFunctions::AddOpenTimeParamsToSO(ITaggedParameters& data) {
    if (TaggedParametersList* list = data.MutableTaggedParameters()) AddUnlessContained(*list, "OpenTime", "1");
}

}  // namespace game
