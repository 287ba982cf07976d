/*
 * Resolves the handle's provider once, in the start step, and answers later calls from the stored
 * reference.
 */
#include "park/AbstractStartServiceHandle.h"

#include "engine/core/Log.h"
#include "park/ServiceRefsProvider.h"

namespace game {

void AbstractStartServiceHandle::Start() {
    MainRefs::Start();
    // With true a miss gives null instead of throwing, so the handle still starts.
    serviceRefsProvider = AbstractRefsProvider::GetRefsProvider<ServiceRefsProvider>(*this, true);
    if (!serviceRefsProvider)
        engine::Log::Error(
            "{}: no ServiceRefsProvider lists this start handle; add it to its service's provider",
            GetName());
}

ServiceRefsProvider* AbstractStartServiceHandle::GetServiceRefsProvider() const {
    return serviceRefsProvider.Get();
}

}  // namespace game
