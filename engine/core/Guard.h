#pragma once
// Guarded: the engine's last line against an exception escaping a callback. The loop runs every
// lifecycle call, routine step, task step, timer listener and event delivery through it: the
// exception is logged with the object's name and the loop carries on with the next call.

#include <exception>
#include <string_view>

#include "engine/core/Log.h"

namespace engine {

// Returns true when `f` finished without an exception.
template <typename F>
bool Guarded(std::string_view objectName, std::string_view what, F&& f) noexcept {
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        Log::Error("{}: {} raised: {}", objectName, what, PrintableText(e.what(), NoCut));
    } catch (...) {
        Log::Error("{}: {} raised an unknown exception", objectName, what);
    }
    return false;
}

}  // namespace engine
