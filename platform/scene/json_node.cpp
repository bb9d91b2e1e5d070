/*
 * Turns JSON text into a tree of JsonNode values, each stamped with the line it stood on.
 * parseJson feeds the text to the library's SAX parser through CountingIterator, which updates a
 * shared LineCounter as characters are consumed, and TreeBuilder reads that counter when a value
 * arrives. Open containers sit on a stack of pointers into the growing tree, so a new value goes
 * into whatever is on top. The first failure stops the parse, and the caller then gets a message
 * and a line instead of a tree. The remaining code searches, checks, describes and tears down
 * finished trees.
 */
#include "platform/scene/json_node.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <iterator>
#include <sstream>

namespace engine {
namespace {

// Counts lines as the JSON lexer reads characters. The line of an event is the line of the
// last character that was not white space: the lexer reads one character past a number, and
// that character may be a line break.
struct LineCounter {
    int line = 1;
    int lastTokenLine = 1;
};

// Iterators are passed to the parser by value, so the counts live behind a pointer that all copies
// share. Only stepping forward counts, and stepping two copies over the same text would count its
// line breaks twice.
class CountingIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    CountingIterator() = default;
    CountingIterator(const char* at, LineCounter* counter) : m_at(at), m_counter(counter) {}
    const char& operator*() const { return *m_at; }
    CountingIterator& operator++() {
        const char c = *m_at;
        // For "7\n]" the lexer has already consumed the break when the number event fires: line is
        // 2 by then, but lastTokenLine is still 1, where the 7 stands.
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') m_counter->lastTokenLine = m_counter->line;
        if (c == '\n') ++m_counter->line;
        ++m_at;
        return *this;
    }
    CountingIterator operator++(int) {
        CountingIterator old = *this;
        ++*this;
        return old;
    }
    bool operator==(const CountingIterator& other) const { return m_at == other.m_at; }
    bool operator!=(const CountingIterator& other) const { return m_at != other.m_at; }

private:
    const char* m_at = nullptr;
    LineCounter* m_counter = nullptr;
};

class TreeBuilder : public nlohmann::json_sax<nlohmann::json> {
public:
    TreeBuilder(LineCounter& counter, std::string_view text) : m_counter(counter), m_text(text) {}

    JsonNode root;
    std::string error;
    int errorLine = 0;

    bool null() override { return add(JsonNode{}); }
    bool boolean(bool v) override {
        JsonNode n;
        n.kind = JsonNode::Kind::Bool;
        n.boolean = v;
        return add(std::move(n));
    }
    // Integers and fractions share one double, and the flag keeps the difference: 3 and 3.0 store
    // the same number, but only 3 is integral.
    bool number_integer(number_integer_t v) override { return addNumber(double(v), true); }
    bool number_unsigned(number_unsigned_t v) override { return addNumber(double(v), true); }
    bool number_float(number_float_t v, const string_t&) override { return addNumber(v, false); }
    bool string(string_t& v) override {
        JsonNode n;
        n.kind = JsonNode::Kind::String;
        n.string = std::move(v);
        return add(std::move(n));
    }
    bool binary(binary_t&) override { return fail("binary values are not allowed"); }
    bool start_object(std::size_t) override {
        JsonNode n;
        n.kind = JsonNode::Kind::Object;
        return open(std::move(n));
    }
    // A key arrives only inside an open object, so the top of the stack is that object. The key
    // waits in m_pendingKey until place stores its value. Refusing repeats here is what lets find
    // stop at the first match.
    bool key(string_t& k) override {
        JsonNode& object = *m_stack.back();
        for (const auto& [existing, value] : object.members)
            if (existing == k) return fail("the key \"" + k + "\" appears twice in this object");
        m_pendingKey = std::move(k);
        return true;
    }
    bool end_object() override {
        m_stack.pop_back();
        return true;
    }
    bool start_array(std::size_t) override {
        JsonNode n;
        n.kind = JsonNode::Kind::Array;
        return open(std::move(n));
    }
    bool end_array() override {
        m_stack.pop_back();
        return true;
    }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) override {
        std::string what = ex.what();
        // "[json.exception.parse_error.101] parse error at line 3, column 5: syntax error ..."
        if (auto colon = what.find(": "); colon != std::string::npos) what = what.substr(colon + 2);
        else if (what.rfind("[json.exception.", 0) == 0 && what.find("] ") != std::string::npos)
            what = what.substr(what.find("] ") + 2); // "[json.exception.out_of_range.406] number overflow ..."
        error = what;
        errorLine = lineOf(position);
        return false;
    }

private:
    int lineOf(std::size_t position) const {
        int line = 1;
        for (std::size_t i = 0; i + 1 < position && i < m_text.size(); ++i)
            if (m_text[i] == '\n') ++line;
        return line;
    }
    bool fail(std::string message) {
        error = std::move(message);
        errorLine = m_counter.lastTokenLine;
        return false;
    }
    bool addNumber(double v, bool integral) {
        JsonNode n;
        n.kind = JsonNode::Kind::Number;
        n.number = v;
        n.integral = integral;
        return add(std::move(n));
    }
    // Returns the address of the stored node, not of the argument, because open pushes that
    // address and later children are added through it.
    JsonNode* place(JsonNode&& n) {
        n.line = m_counter.lastTokenLine;
        if (m_stack.empty()) {
            root = std::move(n);
            return &root;
        }
        JsonNode& parent = *m_stack.back();
        if (parent.kind == JsonNode::Kind::Array) {
            parent.items.push_back(std::move(n));
            return &parent.items.back();
        }
        parent.members.emplace_back(std::move(m_pendingKey), std::move(n));
        return &parent.members.back().second;
    }
    bool add(JsonNode&& n) {
        place(std::move(n));
        return true;
    }
    // The check comes before place, so with 100 containers open the next one is refused without
    // entering the tree. The end events pop what is pushed here, which keeps the stack size equal
    // to the depth.
    bool open(JsonNode&& n) {
        if (int(m_stack.size()) >= kMaxJsonDepth)
            return fail("nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
        m_stack.push_back(place(std::move(n)));
        return true;
    }

    LineCounter& m_counter;
    std::string_view m_text;
    std::vector<JsonNode*> m_stack; // stable: a container is only appended to while it is on top
    std::string m_pendingKey;
};

} // namespace

JsonNode::~JsonNode() {
    if (items.empty() && members.empty()) return;
    // Children with children of their own are emptied here one level at a time; what each
    // vector destroys then is already flat.
    std::vector<JsonNode> pending;
    auto take = [&](JsonNode& node) {
        for (JsonNode& child : node.items)
            if (!child.items.empty() || !child.members.empty()) pending.push_back(std::move(child));
        for (auto& member : node.members)
            if (!member.second.items.empty() || !member.second.members.empty())
                pending.push_back(std::move(member.second));
        node.items.clear();
        node.members.clear();
    };
    take(*this);
    while (!pending.empty()) {
        // The node is moved out before take runs, since take pushes onto pending and may
        // reallocate it. Its own destructor then finds both vectors empty and returns at once.
        JsonNode node = std::move(pending.back());
        pending.pop_back();
        take(node);
    }
}

bool JsonNode::isSaneNumber() const {
    return isNumber() && std::isfinite(number) && std::abs(number) <= kMaxContentNumber;
}

// Returns null for a missing key and also for anything that is not an object, whose members are
// empty. The pointer is into this node and lasts only as long as the member stays in place.
const JsonNode* JsonNode::find(std::string_view key) const {
    for (const auto& [k, v] : members)
        if (k == key) return &v;
    return nullptr;
}

std::string JsonNode::describe() const {
    std::ostringstream out;
    switch (kind) {
    case Kind::Null: return "null";
    case Kind::Bool: return boolean ? "true" : "false";
    case Kind::Number: out << "the number " << number; return out.str();
    case Kind::String: return "the string \"" + string + "\"";
    case Kind::Array: return "a list";
    case Kind::Object: return "an object";
    }
    return "?";
}

JsonParseResult parseJson(std::string_view text) {
    LineCounter counter;
    TreeBuilder builder(counter, text);
    CountingIterator first(text.data(), &counter), last(text.data() + text.size(), &counter);
    JsonParseResult result;
    // The final true refuses text after the first value, so "{} x" is an error and not an empty
    // object.
    result.ok = nlohmann::json::sax_parse(first, last, &builder, nlohmann::json::input_format_t::json, true);
    if (result.ok) {
        result.root = std::move(builder.root);
    } else {
        result.error = builder.error.empty() ? "malformed JSON" : builder.error;
        result.errorLine = builder.errorLine;
    }
    return result;
}

} // namespace engine
