/*
 * Answers the view size from a window size kept as an engine service, or from the engine settings
 * while no usable one is stored. SetSize() writes that service and Override() looks it up on each
 * query. Width() and Height() therefore change source together.
 */
#include "engine/scene/Screen.h"

#include <algorithm>

#include "engine/scene/Engine.h"

namespace engine {
namespace {

// The size the window mode set, kept with the engine.
struct WindowSize : EngineService {
    explicit WindowSize(Engine&) {}
    int width = 0;
    int height = 0;
};

const WindowSize* Override() {
    const Engine* engine = Engine::TryCurrent();
    const WindowSize* size = engine ? engine->FindService<WindowSize>() : nullptr;
    return size && size->width > 0 && size->height > 0 ? size : nullptr;
}

// The engine settings' size (the defaults without an engine).
int NominalWidth() {
    const Engine* engine = Engine::TryCurrent();
    return engine ? engine->Settings().screenWidth : EngineSettings{}.screenWidth;
}

int NominalHeight() {
    const Engine* engine = Engine::TryCurrent();
    return engine ? engine->Settings().screenHeight : EngineSettings{}.screenHeight;
}

}  // namespace

int Screen::Width() {
    if (const WindowSize* size = Override()) return size->width;
    return std::max(1, NominalWidth());
}

int Screen::Height() {
    if (const WindowSize* size = Override()) return size->height;
    return std::max(1, NominalHeight());
}

void Screen::SetSize(int width, int height) {
    Engine* engine = Engine::TryCurrent();
    if (!engine) return;
    WindowSize& size = engine->GetService<WindowSize>();
    // One bad side clears both, so a half-set size is never stored: SetSize(800, 0) stores 0 x 0,
    // which Override() rejects.
    size.width = width > 0 && height > 0 ? width : 0;
    size.height = width > 0 && height > 0 ? height : 0;
}

}  // namespace engine
