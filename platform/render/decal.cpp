/*
 * Hands one mark to the RenderScene when the component is enabled and keeps no handle to it, so
 * later field changes are not passed on and enabling again asks for another mark.
 */
#include "platform/render/decal.h"

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/transform.h"
#include "platform/render/render_field_names.h"
#include "platform/render/render_scene.h"
#include "platform/scene/component_class.h"

namespace engine {

void Decal::describe(ClassBuilder<Decal>& c) {
    c.field("kind", &Decal::kind).field("size", &Decal::size).field("angle", &Decal::angle);
}
LAB_COMPONENT(Decal);

void Decal::onEnable() {
    RenderScene* scene = RenderScene::of(world());
    if (!scene) return;
    if (size <= 0) {
        log::warning(gameObject().path(), ": Decal size must be above 0 metres; using 0.5");
        size = 0.5f;
    }
    // The normal is +y turned by the rotation alone, so the object's scale does not change its
    // length.
    scene->addDecal({transform().position(), transform().rotation() * Vec3(0, 1, 0), size, kind, angle}, gameObject().scene());
}

} // namespace engine
