#pragma once
// C4_Wall: a wall charge's blast. Once its volume is switched on, each loose wall piece
// (tagged "Objs_NoKinematic") it reaches is set free, the blast sound plays (not for a charge
// named "Tr_Col_Obj") and the charge is removed. C4 marks a charge and does nothing.

#include "platform/core/component.h"
#include "platform/physics/collider.h"
#include "platform/scene/component_class.h"
#include "platform/scene/scene_file.h"

namespace game {

class C4_Wall : public engine::Component {
public:
    // The hub's sound effect of the blast.
    static constexpr int kBlastSound = 3;

    engine::ObjectTemplate blast; // the flash, dust and shake of the blast, left where the charge was

    void onStart() override;
    void onTriggerEnter(engine::Collider& other) override;

    static void describe(engine::ClassBuilder<C4_Wall>& c) { c.field("blast", &C4_Wall::blast); }

private:
    engine::Ref<engine::GameObject> gm;
};

class C4 : public engine::Component {};

} // namespace game
