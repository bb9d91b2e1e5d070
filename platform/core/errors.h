#pragma once
// A fault in the scene data met at run time: a lookup the game does not test (a missing tag,
// a missing component, an unset reference or singleton). The main loop catches it around every
// hook and every routine step, logs it with the object's path and abandons that step only.

#include <stdexcept>
#include <string>

namespace engine {

class SceneDataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] void throwSceneDataError(std::string message);

} // namespace engine
