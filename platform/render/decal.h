#pragma once
// Decal: a mark the level lays on a surface (grime on a wall, old blood on a floor), like the
// ones shots leave: at its object, facing along the object's up (+y), as a Plane would. It is
// laid once, when the component is enabled, and stays while newer marks leave it room.
//
// Scene fields: kind ("Blood", "Grime", "Scorch"), size (metres across), angle (degrees about
// the surface's normal).

#include "platform/core/component.h"
#include "platform/render/render_types.h"

namespace engine {

template <class T>
class ClassBuilder;

class Decal : public Component {
public:
    static void describe(ClassBuilder<Decal>& c);
    void onEnable() override;

    DecalKind kind = DecalKind::Grime;
    float size = 0.6f;
    float angle = 0;
};

} // namespace engine
