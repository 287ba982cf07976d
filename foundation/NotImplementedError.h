#pragma once
// NotImplementedError: raised by an operation that a class keeps in its interface but does not
// support (a data asset without inventory needs, a unit without health). The engine's guard logs
// it and carries on; callers that can avoid the call should.

#include <stdexcept>
#include <string>

namespace game {

class NotImplementedError : public std::logic_error {
public:
    // `operation` names what was called, e.g. "ResourceProducerSO.GetNeedOtherResourceList".
    explicit NotImplementedError(const std::string& operation) : std::logic_error(operation + " is not implemented") {}
};

}  // namespace game
