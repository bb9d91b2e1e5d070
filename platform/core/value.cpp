/*
 * Inspects and converts the variant that carries a call's argument. valueFits says whether a value
 * suits a parameter kind, and the valueAs functions then extract it. Those do not throw on a
 * mismatch: they return false, zero or an empty string, so a caller that must tell a mismatch from
 * a real zero has to ask valueFits first.
 */
#include "platform/core/value.h"

#include <sstream>

namespace engine {

const char* paramKindName(ParamKind kind) {
    switch (kind) {
    case ParamKind::None: return "no argument";
    case ParamKind::Bool: return "a bool";
    case ParamKind::Int: return "an int";
    case ParamKind::Float: return "a float";
    case ParamKind::String: return "a string";
    }
    // Reached only by a number cast to ParamKind that matches no enumerator.
    return "?";
}

ParamKind paramKindOf(const Value& value) {
    if (std::holds_alternative<bool>(value)) return ParamKind::Bool;
    if (std::holds_alternative<int>(value)) return ParamKind::Int;
    if (std::holds_alternative<float>(value)) return ParamKind::Float;
    if (std::holds_alternative<std::string>(value)) return ParamKind::String;
    return ParamKind::None;
}

// Looser than comparing with paramKindOf: the int 3 has kind Int, yet fits Float as well. A bool
// does not fit a number, nor a number a bool.
bool valueFits(const Value& value, ParamKind kind) {
    switch (kind) {
    case ParamKind::None: return std::holds_alternative<std::monostate>(value);
    case ParamKind::Bool: return std::holds_alternative<bool>(value);
    case ParamKind::Int:
    case ParamKind::Float: return std::holds_alternative<int>(value) || std::holds_alternative<float>(value);
    case ParamKind::String: return std::holds_alternative<std::string>(value);
    }
    return false;
}

std::string describeValue(const Value& value) {
    std::ostringstream out;
    // The visitor is compiled once per alternative, and if constexpr drops the branches that would
    // not compile for that type, such as streaming a monostate.
    std::visit(
        [&](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::monostate>) out << "no argument";
            else if constexpr (std::is_same_v<V, bool>) out << "the bool " << (v ? "true" : "false");
            else if constexpr (std::is_same_v<V, int>) out << "the int " << v;
            else if constexpr (std::is_same_v<V, float>) out << "the float " << v;
            else out << "the string \"" << v << "\"";
        },
        value);
    return out.str();
}

bool valueAsBool(const Value& value) {
    if (auto* b = std::get_if<bool>(&value)) return *b;
    return false;
}

// A float is cut toward zero, not rounded: 2.9 gives 2 and -2.9 gives -2.
int valueAsInt(const Value& value) {
    if (auto* i = std::get_if<int>(&value)) return *i;
    if (auto* f = std::get_if<float>(&value)) return int(*f);
    return 0;
}

float valueAsFloat(const Value& value) {
    if (auto* f = std::get_if<float>(&value)) return *f;
    if (auto* i = std::get_if<int>(&value)) return float(*i);
    return 0;
}

std::string valueAsString(const Value& value) {
    if (auto* s = std::get_if<std::string>(&value)) return *s;
    return {};
}

} // namespace engine
