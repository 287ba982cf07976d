#pragma once
// The errors that the framework raises instead of answering (the engine's guard logs them with the
// object's name and carries on, see engine/core/Guard.h). Each says what was asked and why it failed.

#include <stdexcept>
#include <string>

namespace game {

// A lookup by key found nothing under that key (a save record of a type never registered).
class KeyNotFoundError : public std::out_of_range {
public:
    explicit KeyNotFoundError(const std::string& message) : std::out_of_range(message) {}
};

// An object was asked for as a class it is not.
class InvalidCastError : public std::logic_error {
public:
    explicit InvalidCastError(const std::string& message) : std::logic_error(message) {}
};

// An operation that this class does not provide.
class NotImplementedError : public std::logic_error {
public:
    explicit NotImplementedError(const std::string& message) : std::logic_error(message) {}
};

}  // namespace game
