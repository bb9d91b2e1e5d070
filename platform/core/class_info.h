#pragma once
// What the engine knows of a component class: its name, how to make one, its fields (bound
// from scene data) and its operations callable by name (buttons, animation events, routines
// started by name). Classes register once, beside their definition (see
// platform/scene/component_class.h).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/core/routine.h"
#include "platform/core/value.h"

namespace engine {

class Component;
class FieldCodec; // platform/scene: reads one field's value from scene data

struct FieldInfo {
    std::string name;
    std::shared_ptr<const FieldCodec> codec;
    // Address of the field in an object of the described type; for a component class the
    // argument is the Component*.
    std::function<void*(void*)> address;
    // Scene data must give it a value (not null): the component cannot work without one.
    bool required = false;
    // For a field no two components of the class may share within one scene: its value as text.
    std::function<std::string(void*)> uniqueKey;
};

struct MethodInfo {
    std::string name;
    ParamKind param = ParamKind::None;
    bool isRoutine = false;
    // Calls the operation; a routine operation returns the routine unstarted.
    std::function<std::optional<Routine>(Component&, const Value&)> call;
};

class ClassInfo {
public:
    std::string name;
    std::type_index type{typeid(void)};
    std::function<std::unique_ptr<Component>()> create;
    std::uint32_t hooks = 0;
    std::vector<FieldInfo> fields;   // in declared order
    std::vector<MethodInfo> methods;
    bool single = false;      // at most one per object in scene data
    bool onePerWorld = false; // at most one in all the scenes loaded at once (the player)

    const FieldInfo* findField(std::string_view fieldName) const;
    const MethodInfo* findMethod(std::string_view methodName) const;
};

class ClassRegistry {
public:
    static ClassRegistry& global();

    const ClassInfo* find(std::string_view name) const;
    const ClassInfo* find(std::type_index type) const;
    // Registers a class; a second class of the same name is a programming error (aborts).
    const ClassInfo& add(std::unique_ptr<ClassInfo> info);
    std::vector<const ClassInfo*> all() const;

private:
    std::vector<std::unique_ptr<ClassInfo>> m_classes;
};

} // namespace engine
