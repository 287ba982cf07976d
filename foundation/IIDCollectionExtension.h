#pragma once
// IIDCollectionExtension: an object that exposes a collection of ID objects.

#include <vector>

#include "foundation/IIDExtention.h"

namespace game {

class IIDCollectionExtension {
public:
    virtual ~IIDCollectionExtension() = default;
    // For use at once: the pointers are the owner's objects and stay valid only while the owner
    // keeps its collection unchanged.
    virtual std::vector<IIDExtention*> GetCollection() = 0;
};

}  // namespace game
