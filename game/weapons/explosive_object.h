#pragma once
// Explosive_Object: something the firearm can blow up (tagged "Explosive"): it leaves an
// explosion behind and disappears, once however often it is hit.

#include "platform/core/component.h"
#include "platform/scene/component_class.h"
#include "platform/scene/scene_file.h"

namespace game {

class Explosive_Object : public engine::Component {
public:
    engine::ObjectTemplate explosionPref;

    void InvokeExplosion();
    bool exploded() const { return used; }

    static void describe(engine::ClassBuilder<Explosive_Object>& c);

private:
    bool used = false;
};

} // namespace game
