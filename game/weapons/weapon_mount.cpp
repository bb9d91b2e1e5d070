#include "game/weapons/weapon_mount.h"

#include <algorithm>
#include <cmath>

#include "game/shell/run_settings.h"
#include "game/weapons/weapon_script.h"
#include "platform/anim/animator.h"
#include "platform/core/game_object.h"
#include "platform/core/screen.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"

namespace game {

namespace {
constexpr float kNarrow = 4.0f / 3.0f;
constexpr float kWide = 21.0f / 9.0f;
constexpr float kReferenceHalfHeight = 540; // reference pixels from the centre to the top edge
} // namespace

void WeaponMount::describe(engine::ClassBuilder<WeaponMount>& c) {
    c.field("screenAt4x3", &WeaponMount::screenAt4x3)
        .field("screenAt21x9", &WeaponMount::screenAt21x9)
        .field("depth", &WeaponMount::depth)
        .field("fullSizeAspect", &WeaponMount::fullSizeAspect, engine::above(0));
}
LAB_COMPONENT(WeaponMount);

engine::Vec3 WeaponMount::mountFor(float aspect, float fieldOfView, bool leftHanded) const {
    const float t = std::clamp((aspect - kNarrow) / (kWide - kNarrow), 0.0f, 1.0f);
    const engine::Vec2 at = screenAt4x3 + (screenAt21x9 - screenAt4x3) * t;
    // Reference pixels to metres at `depth`: the half height of the view there is 540 of them.
    const float halfHeight = depth * std::tan(glm::radians(std::clamp(fieldOfView, 10.0f, 150.0f)) * 0.5f);
    const float metresPerPixel = halfHeight / kReferenceHalfHeight;
    // The camera looks along +z with +x to its right, where the right-handed buttons are.
    const float side = leftHanded ? -1.0f : 1.0f;
    return {side * at.x * metresPerPixel, -at.y * metresPerPixel, depth};
}

float WeaponMount::scaleFor(float aspect) const {
    // A phone held upright still shows a weapon, if a small one.
    return std::clamp(aspect / std::max(fullSizeAspect, 0.1f), 0.25f, 1.0f);
}

void WeaponMount::onFrame() {
    const engine::ScreenInfo& s = engine::screen();
    const float aspect = s.height > 0 ? float(s.width) / float(s.height) : 16.0f / 9.0f;
    const engine::Transform* parent = transform().parent();
    const auto* camera = parent ? parent->gameObject().tryGetComponent<engine::Camera>() : nullptr;
    const RunSettings* settings = RunSettings::find(world());
    const bool leftHanded = settings && settings->leftHanded;
    const engine::Vec3 mount = mountFor(aspect, camera ? camera->fieldOfView() : 60.0f, leftHanded);
    const engine::Vec3 scale(scaleFor(aspect));
    for (engine::Transform* child : transform().children()) {
        auto* gun = child->gameObject().tryGetComponent<WeaponScript>();
        if (!gun) continue;
        if (child->localPosition() != mount) child->setLocalPosition(mount);
        if (child->localScale() != scale) child->setLocalScale(scale);
        // The mount has no turn of its own, so the eye is simply the way back, in the weapon's scale.
        const engine::Vec3 eye = -mount / scale.x;
        if (gun->arma && gun->arma->localPosition() != eye) gun->arma->setLocalPosition(eye);
        // The clips are made for the right hand.
        if (auto* clips = child->gameObject().tryGetComponent<engine::Animator>(); clips && clips->mirrored() != leftHanded)
            clips->setMirrored(leftHanded);
    }
}

} // namespace game
