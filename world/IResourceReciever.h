#pragma once
// IResourceReciever: a world object that collectors hand resources to (craft items, containers).

#include "foundation/ResourceType.h"

namespace game {

class IResourceReciever {
public:
    virtual ~IResourceReciever() = default;
    // A delivery of `count` of `resourceType`; with reduceInCollectingResource the amount also
    // leaves what collectors are carrying towards the object.
    virtual void ReceiveResource(ResourceType resourceType, float count, bool reduceInCollectingResource) = 0;
};

}  // namespace game
