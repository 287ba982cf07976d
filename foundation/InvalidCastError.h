#pragma once
// InvalidCastError: an object asked for as a class it is not of (a data asset of another class,
// a save record registered under another class). Carries a message, unlike std::bad_cast.

#include <stdexcept>
#include <string>

namespace game {

class InvalidCastError : public std::runtime_error {
public:
    explicit InvalidCastError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace game
