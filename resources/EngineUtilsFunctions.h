#pragma once
// EngineUtilsFunctions: editor helpers that give a data asset the tagged parameters that the game
// reads from it, unless it has them already. Nothing calls them at run time. A parameter counts
// as present when its name contains the tag ("ShortName" stands for "Name"). An object without a
// parameter list is left unchanged.

namespace game {

class ITaggedParameters;

struct EngineUtilsFunctions {
    // Appends ("Name", "Write Name In SO") and ("Description", "Write Description In SO"), each
    // unless a parameter whose name contains "Name" / "Description" exists.
    static void AddNameDescriptionParamsToSO(ITaggedParameters& data);
    // Appends ("OpenTime", "1") unless a parameter whose name contains "OpenTime" exists.
    static void AddOpenTimeParamsToSO(ITaggedParameters& data);
};

}  // namespace game
