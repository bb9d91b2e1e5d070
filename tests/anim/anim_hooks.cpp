/*
 * Gives the tests' clip events something to call: one component writes its calls to a shared list,
 * another holds an object template.
 */
#include "tests/anim/anim_hooks.h"

#include "platform/scene/component_class.h"

namespace anim_test {

// Lives as long as the process, so tests must clear it themselves.
std::vector<std::string>& calls() {
    static std::vector<std::string> list;
    return list;
}

void Hooks::describe(engine::ClassBuilder<Hooks>& c) {
    c.method("Begin", &Hooks::Begin)
        .method("Tick", &Hooks::Tick)
        .method("Count", &Hooks::Count)
        .method("Ratio", &Hooks::Ratio)
        .method("Say", &Hooks::Say);
}
LAB_COMPONENT(Hooks);

void Spawner::describe(engine::ClassBuilder<Spawner>& c) { c.field("enemy", &Spawner::enemy); }
LAB_COMPONENT(Spawner);

} // namespace anim_test
