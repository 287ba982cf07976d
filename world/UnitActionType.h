/*
 * Gives each kind of unit action a fixed number and a text for logs. The enum, the name table and
 * ToString form one chain: ToString hands the table to EnumName, which works from its value and
 * text pairs. A new kind therefore needs both an enumerator and a row. The permission table uses
 * these values as hash keys and as set members.
 */
#pragma once
// UnitActionType: the kinds of unit action. Numbered as the system numbers them (with gaps);
// the names are the log lines' texts.

#include <string_view>
#include <utility>

#include "foundation/EnumNames.h"

namespace game {

// Each number is written out because the sequence has gaps: 5 and 8 to 10 are unassigned. Without
// the explicit 6, collectForCollectingTask would become 5 and no longer match data that holds the
// number.
enum class UnitActionType {
    none = 0,
    idler = 1,
    checkCollectSomething = 2,
    checkUnloadBackpack = 3,
    checkCraftSomething = 4,
    collectForCollectingTask = 6,
    checkCollectingTask = 7,
    checkOpenContainer = 11,
    readyForOpenContainer = 12,
    readyForCraft = 13,
    readyForUnloadBackpack = 14,
    readyToCollectSomething = 15,
    readyForCollectingTask = 16,
    checkQueueUnitPlace = 17,
    CheckCustomerMakeOrder = 18,
    CustomerReturning = 19,
    EmployyerTakeOrder = 20,
    EmployyerCupAttraction = 21,
    EmployyerIceCreamKiosk = 22,
    CheckCustomerMakeOrderTutorial = 23,
};

// One row for each enumerator, 20 in all, with the text spelled exactly like the enumerator,
// capitals included. The array takes its size from the rows, so the compiler does not notice a
// forgotten one.
inline constexpr std::pair<UnitActionType, std::string_view> kUnitActionTypeNames[] = {
    {UnitActionType::none, "none"},
    {UnitActionType::idler, "idler"},
    {UnitActionType::checkCollectSomething, "checkCollectSomething"},
    {UnitActionType::checkUnloadBackpack, "checkUnloadBackpack"},
    {UnitActionType::checkCraftSomething, "checkCraftSomething"},
    {UnitActionType::collectForCollectingTask, "collectForCollectingTask"},
    {UnitActionType::checkCollectingTask, "checkCollectingTask"},
    {UnitActionType::checkOpenContainer, "checkOpenContainer"},
    {UnitActionType::readyForOpenContainer, "readyForOpenContainer"},
    {UnitActionType::readyForCraft, "readyForCraft"},
    {UnitActionType::readyForUnloadBackpack, "readyForUnloadBackpack"},
    {UnitActionType::readyToCollectSomething, "readyToCollectSomething"},
    {UnitActionType::readyForCollectingTask, "readyForCollectingTask"},
    {UnitActionType::checkQueueUnitPlace, "checkQueueUnitPlace"},
    {UnitActionType::CheckCustomerMakeOrder, "CheckCustomerMakeOrder"},
    {UnitActionType::CustomerReturning, "CustomerReturning"},
    {UnitActionType::EmployyerTakeOrder, "EmployyerTakeOrder"},
    {UnitActionType::EmployyerCupAttraction, "EmployyerCupAttraction"},
    {UnitActionType::EmployyerIceCreamKiosk, "EmployyerIceCreamKiosk"},
    {UnitActionType::CheckCustomerMakeOrderTutorial, "CheckCustomerMakeOrderTutorial"},
};

constexpr std::string_view ToString(UnitActionType type) { return EnumName(kUnitActionTypeNames, type); }

}  // namespace game
