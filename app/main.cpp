#include "engine/Engine.h"

int main() {
    engine::Engine engine;
    engine.CreateScene("Loading Scene");
    for (int i = 0; i < 10; ++i) engine.Tick(0.02);
    return 0;
}
