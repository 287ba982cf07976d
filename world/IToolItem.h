#pragma once
// IToolItem: a craft item that is a tool station: it says how much a collector may take with
// the tool it gives. Implemented by the park's tool station.

namespace game {

class IToolItem {
public:
    virtual ~IToolItem() = default;
    // How much one take with this tool may collect (>= 0).
    virtual float HowMuchToolCanTake() = 0;
};

}  // namespace game
