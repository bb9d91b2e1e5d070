#pragma once
// FixedButton: a press-and-hold screen element; Pressed is true while a pointer that went down
// on it is held. Nothing in the game reads it; scene bindings may.

#include "platform/core/component.h"
#include "platform/scene/component_class.h"
#include "platform/ui/pointer_handler.h"

namespace game {

class FixedButton : public engine::Component, public engine::PointerHandler {
public:
    bool Pressed = false;

    void onPointerDown(const engine::PointerEventData&) override { Pressed = true; }
    void onPointerUp(const engine::PointerEventData&) override { Pressed = false; }

    static void describe(engine::ClassBuilder<FixedButton>&) {}
};

} // namespace game
