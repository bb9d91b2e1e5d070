#pragma once
// TC: a stand-alone damage target for trying weapons out; a hit only writes a word to the log.

#include "platform/core/component.h"
#include "platform/scene/component_class.h"

namespace game {

class TC : public engine::Component {
public:
    engine::Ref<engine::GameObject> mto; // nothing reads it

    void TakeDamage(int dmg);

    static void describe(engine::ClassBuilder<TC>& c);
};

} // namespace game
