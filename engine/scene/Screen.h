#pragma once
// Screen: the size of the view in pixels. Headless it is the current engine's nominal size
// (EngineSettings screenWidth x screenHeight, 1080 x 1920 by default); the window mode sets the
// window's drawable size with SetSize. The size set is kept by the current engine, so a new engine
// starts from its settings again.

namespace engine {

class Screen {
public:
    // Pixels, >= 1.
    static int Width();
    static int Height();
    // Window mode: the window's size in pixels; a width or height <= 0 goes back to the settings.
    // Needs a current engine (ignored without one).
    static void SetSize(int width, int height);
};

}  // namespace engine
