#pragma once
// ResourceType: the resource vocabulary. It names both countable resources (Money) and the
// park's buildable items (IceCreamKiosk). Saved by number; the names are registry IDs.
// It sits in foundation because foundation's event records and shared-object registry are keyed
// by it; every higher folder speaks it too.

#include <string_view>

#include "foundation/EnumNames.h"

namespace game {

enum class ResourceType {
    none = 0,
    Turnstile = 1,
    CupAttraction = 2,
    Money = 3,
    CustomerOrderPlace = 4,
    tool = 5,
    backpack = 6,
    ChainQueue = 7,
    unknown = 8,
    storage = 9,
    NewService = 10,
    NewEmployyer = 11,
    ProfitX = 12,
    IceCreamKiosk = 13,
    PlaneAttraction = 14,
    ServiceTimeReducer = 15,
    Bus = 16,
    Capacity = 17,
    EmployyerOrderPlace = 18,
};

inline constexpr std::pair<ResourceType, std::string_view> kResourceTypeNames[] = {
    {ResourceType::none, "none"},
    {ResourceType::Turnstile, "Turnstile"},
    {ResourceType::CupAttraction, "CupAttraction"},
    {ResourceType::Money, "Money"},
    {ResourceType::CustomerOrderPlace, "CustomerOrderPlace"},
    {ResourceType::tool, "tool"},
    {ResourceType::backpack, "backpack"},
    {ResourceType::ChainQueue, "ChainQueue"},
    {ResourceType::unknown, "unknown"},
    {ResourceType::storage, "storage"},
    {ResourceType::NewService, "NewService"},
    {ResourceType::NewEmployyer, "NewEmployyer"},
    {ResourceType::ProfitX, "ProfitX"},
    {ResourceType::IceCreamKiosk, "IceCreamKiosk"},
    {ResourceType::PlaneAttraction, "PlaneAttraction"},
    {ResourceType::ServiceTimeReducer, "ServiceTimeReducer"},
    {ResourceType::Bus, "Bus"},
    {ResourceType::Capacity, "Capacity"},
    {ResourceType::EmployyerOrderPlace, "EmployyerOrderPlace"},
};

constexpr std::string_view ToString(ResourceType type) { return EnumName(kResourceTypeNames, type); }

}  // namespace game
