/*
 * Defines the template keys and the table that turns each one into text. SharedObjects passes a
 * key through ToString and uses the resulting name as a template ID, so enum, table and the
 * scene's IDs have to agree.
 */
#pragma once
// PrefabType: the template keys of the shared-object registry. A key's member name is the ID
// under which SharedObjects finds its template. Saved by number.

#include <string_view>

#include "foundation/EnumNames.h"

namespace game {

// Stored data holds these numbers, so a new member takes an unused number and existing ones keep
// theirs.
enum class PrefabType {
    none = 0,
    panelContainer = 1,
    openResourceProducerPanel = 2,
    openContainerResourcePanel = 3,
    needResourcePanel = 4,
    resourceCountPanel = 5,
    resourceProducerPanel = 6,
    progressBarPrefab = 7,
    BusinessUpgradePanel = 8,
    WorkerGreyIcon = 9,
    MoneyRisePanel = 10,
    WorkerBox = 11,
    // This name is also part of TutorialHandCanvas, so a lookup by contained ID can pick either
    // template; an exact lookup cannot.
    TutorialHand = 12,
    NoWorkerBubble = 13,
    FTUEBubble = 14,
    UpgradeIndicator = 15,
    TutorialHandCanvas = 16,
    WorkerLockIcon = 17,
};

// Renaming a string here changes the ID that is looked up. The comparison in SharedObjects is
// case-sensitive.
inline constexpr std::pair<PrefabType, std::string_view> kPrefabTypeNames[] = {
    {PrefabType::none, "none"},
    {PrefabType::panelContainer, "panelContainer"},
    {PrefabType::openResourceProducerPanel, "openResourceProducerPanel"},
    {PrefabType::openContainerResourcePanel, "openContainerResourcePanel"},
    {PrefabType::needResourcePanel, "needResourcePanel"},
    {PrefabType::resourceCountPanel, "resourceCountPanel"},
    {PrefabType::resourceProducerPanel, "resourceProducerPanel"},
    {PrefabType::progressBarPrefab, "progressBarPrefab"},
    {PrefabType::BusinessUpgradePanel, "BusinessUpgradePanel"},
    {PrefabType::WorkerGreyIcon, "WorkerGreyIcon"},
    {PrefabType::MoneyRisePanel, "MoneyRisePanel"},
    {PrefabType::WorkerBox, "WorkerBox"},
    {PrefabType::TutorialHand, "TutorialHand"},
    {PrefabType::NoWorkerBubble, "NoWorkerBubble"},
    {PrefabType::FTUEBubble, "FTUEBubble"},
    {PrefabType::UpgradeIndicator, "UpgradeIndicator"},
    {PrefabType::TutorialHandCanvas, "TutorialHandCanvas"},
    {PrefabType::WorkerLockIcon, "WorkerLockIcon"},
};

constexpr std::string_view ToString(PrefabType type) { return EnumName(kPrefabTypeNames, type); }

}  // namespace game
