#pragma once
// GoodsManager: the goods and orders of one service. So far only its place in the service's
// references: staff are bound to it (EmployyerWorkAbility); its goods, orders and payment
// strategy come with the goods step.

#include <string_view>

#include "foundation/MainRefs.h"

namespace game {

class GoodsManager : public MainRefs {
public:
    static constexpr std::string_view TypeName = "GoodsManager";

    static void Describe(auto& /*f*/) {}
};

}  // namespace game
