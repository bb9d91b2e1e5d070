#pragma once
// Components whose operations the test controllers' clip events call.

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/scene/scene_file.h"

namespace engine {
template <class T>
class ClassBuilder;
}

namespace anim_test {

// Every call any Hooks made, "Name" or "Name(argument)", in order.
std::vector<std::string>& calls();

struct Hooks : engine::Component {
    void Begin() { calls().push_back("Begin"); }
    void Tick() { calls().push_back("Tick"); }
    void Count(int n) { calls().push_back("Count(" + std::to_string(n) + ")"); }
    void Ratio(float f) { calls().push_back("Ratio(" + std::to_string(f).substr(0, 4) + ")"); }
    void Say(std::string s) { calls().push_back("Say(" + s + ")"); }
    static void describe(engine::ClassBuilder<Hooks>& c);
};

struct Spawner : engine::Component {
    engine::ObjectTemplate enemy;
    static void describe(engine::ClassBuilder<Spawner>& c);
};

} // namespace anim_test
