#pragma once
// A JSON value that remembers the line it stood on, so scene-data errors can name it.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

struct JsonNode {
    enum class Kind { Null, Bool, Number, String, Array, Object };

    Kind kind = Kind::Null;
    int line = 0;
    bool boolean = false;
    double number = 0;
    bool integral = false; // the number was written without a fraction or exponent
    std::string string;
    std::vector<JsonNode> items;                             // arrays
    std::vector<std::pair<std::string, JsonNode>> members;   // objects, in file order

    bool isNull() const { return kind == Kind::Null; }
    bool isBool() const { return kind == Kind::Bool; }
    bool isNumber() const { return kind == Kind::Number; }
    bool isString() const { return kind == Kind::String; }
    bool isArray() const { return kind == Kind::Array; }
    bool isObject() const { return kind == Kind::Object; }
    const JsonNode* find(std::string_view key) const;
    // "a number", "the string \"abc\"", "an object", ... for error messages.
    std::string describe() const;
};

struct JsonParseResult {
    JsonNode root;
    bool ok = false;
    int errorLine = 0;
    std::string error; // without the file name
};

JsonParseResult parseJson(std::string_view text);

} // namespace engine
