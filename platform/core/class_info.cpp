/*
 * Looks up component classes by name or type, and their fields and methods by name, with linear
 * searches that return null when nothing matches. The registry owns each ClassInfo through its own
 * pointer, so references from add and find stay good as more classes register.
 */
#include "platform/core/class_info.h"

#include <cstdio>
#include <cstdlib>

namespace engine {

const FieldInfo* ClassInfo::findField(std::string_view fieldName) const {
    for (const auto& f : fields)
        if (f.name == fieldName) return &f;
    return nullptr;
}

const MethodInfo* ClassInfo::findMethod(std::string_view methodName) const {
    for (const auto& m : methods)
        if (m.name == methodName) return &m;
    return nullptr;
}

// Built on first use, so classes can register during static initialisation in any order.
ClassRegistry& ClassRegistry::global() {
    static ClassRegistry registry;
    return registry;
}

const ClassInfo* ClassRegistry::find(std::string_view name) const {
    for (const auto& c : m_classes)
        if (c->name == name) return c.get();
    return nullptr;
}

const ClassInfo* ClassRegistry::find(std::type_index type) const {
    for (const auto& c : m_classes)
        if (c->type == type) return c.get();
    return nullptr;
}

const ClassInfo& ClassRegistry::add(std::unique_ptr<ClassInfo> info) {
    // Only names are checked; if one type is registered under two names, the search by type finds
    // the earlier.
    if (find(info->name)) {
        std::fprintf(stderr, "component class %s registered twice\n", info->name.c_str());
        std::abort();
    }
    m_classes.push_back(std::move(info));
    return *m_classes.back();
}

std::vector<const ClassInfo*> ClassRegistry::all() const {
    std::vector<const ClassInfo*> out;
    for (const auto& c : m_classes) out.push_back(c.get());
    return out;
}

} // namespace engine
