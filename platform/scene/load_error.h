#pragma once
// One problem found in a scene file, and where: file, line, object, component, field.

#include <string>
#include <vector>

namespace engine {

struct LoadError {
    std::string file;
    int line = 0;
    std::string object;    // name of the object, or empty
    std::string objectId;  // its id in the file, when it has one that differs from the name
    std::string component; // component class, or empty
    std::string field;     // field name, or empty
    std::string message;

    // `file:line: object "X" (id "x") component "Y" field "z": message`
    std::string text() const;
};

std::string joinErrors(const std::vector<LoadError>& errors);

} // namespace engine
