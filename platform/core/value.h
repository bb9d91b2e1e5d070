#pragma once
// The one argument of an operation called by name: from a button, an animation event or a
// routine started by name. Numbers convert between int and float as the parameter needs.

#include <string>
#include <variant>

namespace engine {

using Value = std::variant<std::monostate, bool, int, float, std::string>;

enum class ParamKind { None, Bool, Int, Float, String };

const char* paramKindName(ParamKind kind);
// The kind of parameter `value` is written for (None for no value).
ParamKind paramKindOf(const Value& value);
// True when `value` can be passed to a parameter of `kind` (int and float convert both ways).
bool valueFits(const Value& value, ParamKind kind);
std::string describeValue(const Value& value);

bool valueAsBool(const Value& value);
int valueAsInt(const Value& value);
float valueAsFloat(const Value& value);
std::string valueAsString(const Value& value);

} // namespace engine
