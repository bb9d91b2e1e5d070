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

    // A problem of the file as a whole (no object, component or field).
    static LoadError inFile(std::string file, int line, std::string message) {
        LoadError e;
        e.file = std::move(file);
        e.line = line;
        e.message = std::move(message);
        return e;
    }

    // `file:line: object "X" (id "x") component "Y" field "z": message`
    std::string text() const;
};

std::string joinErrors(const std::vector<LoadError>& errors);

} // namespace engine
