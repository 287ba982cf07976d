#pragma once
// Where the park's content lives, and the components its scenes may name.

#include <string>

namespace engine {
class ComponentRegistry;
}

// The content folder: next to the installed program (../content or ./content), else the source
// tree's content/ (a build that was never installed).
std::string DefaultContentDirectory(const char* argv0);

// Registers every component type that the content's scenes and templates may use, and every
// data asset type that its asset files may name (in engine::AssetRegistry::Global()).
void RegisterContentComponents(engine::ComponentRegistry& registry);
