/*
 * Probes for the content folder relative to the running executable, and registers content types
 * with the caller's component registry and the global asset registry.
 */
#include "app/Content.h"

#include <filesystem>
#include <system_error>

#include "engine/data/AssetRegistry.h"
#include "engine/data/ComponentRegistry.h"
#include "park/GameContent.h"

std::string DefaultContentDirectory(const char* argv0) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path exe = fs::canonical("/proc/self/exe", ec);
    if (ec) exe = fs::absolute(argv0, ec);
    // First match wins: /opt/bin/park tries /opt/bin/content, /opt/content, then
    // /opt/share/park/content.
    for (const fs::path& candidate : {exe.parent_path() / "content", exe.parent_path().parent_path() / "content",
                                      exe.parent_path().parent_path() / "share" / "park" / "content"}) {
        // Passing ec makes a missing candidate read as false instead of throwing, so the search
        // goes on.
        if (fs::is_directory(candidate / "scenes", ec)) return candidate.string();
    }
    return PARK_SOURCE_CONTENT_DIR;
}

void RegisterContentComponents(engine::ComponentRegistry& registry) {
    game::RegisterGameContent(registry, engine::AssetRegistry::Global());
}
