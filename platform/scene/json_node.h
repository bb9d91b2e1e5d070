#pragma once
// A JSON value that remembers the line it stood on, so scene-data errors can name it.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

// Deeper nesting is refused with an error: nothing the game reads comes close, and a file of
// a million brackets would otherwise exhaust the stack of whatever walks the tree.
constexpr int kMaxJsonDepth = 100;

// The largest magnitude a content number may have: metres, seconds, counts and rates of a game
// world all fit, and float arithmetic on it cannot overflow.
constexpr double kMaxContentNumber = 1e6;
constexpr const char* kMaxContentText = "1000000";

struct JsonNode {
    enum class Kind { Null, Bool, Number, String, Array, Object };

    JsonNode() = default;
    explicit JsonNode(Kind k) : kind(k) {}
    JsonNode(const JsonNode&) = default;
    JsonNode(JsonNode&&) noexcept = default;
    JsonNode& operator=(const JsonNode&) = default;
    JsonNode& operator=(JsonNode&&) noexcept = default;
    // Tears the tree down without recursion, so no nesting can overflow the stack.
    ~JsonNode();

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
    // A number a game may compute with: finite as a float and within kMaxContentNumber.
    bool isSaneNumber() const;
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
