#pragma once
// Installer: a component that binds services in its scene's container (see Container.h).
// When a scene file is built, after its references are resolved and before the scene goes live,
// the installers on active objects that are enabled run InstallBindings in scene order; then
// every component of the scene is injected. So bindings exist before any component wakes, and
// an installer's own scene fields (references) are already set when it binds them.
//
// An installer inside a template instantiated later does not run (a warning says so): bindings
// belong to the scene. An exception in InstallBindings is logged and the next installer runs.

#include "engine/scene/Component.h"
#include "engine/scene/Container.h"

namespace engine {

class Installer : public Component {
public:
    virtual void InstallBindings(Container& container) = 0;
};

}  // namespace engine
