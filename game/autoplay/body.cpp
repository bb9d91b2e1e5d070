/*
 * Finds the player, its camera and named objects in the world and turns pairs of directions into
 * signed angles in degrees. Each call looks everything up again and keeps no state, so a missing
 * object comes back as null, nullopt or false. The bot polls these and decides for itself what
 * absence means.
 */
#include "game/autoplay/body.h"

#include <cmath>

#include "game/shared_names.h"
#include "platform/core/world.h"

namespace autoplay {

using engine::Vec3;

engine::GameObject* findObject(engine::World& world, const std::string& name) {
    // Splits at the first slash: "Panel/Key4" looks up "Panel", then its child "Key4".
    const auto slash = name.find('/');
    if (slash == std::string::npos) return world.findByName(name);
    engine::GameObject* root = world.findByName(name.substr(0, slash));
    engine::Transform* child = root ? root->transform().find(name.substr(slash + 1)) : nullptr;
    return child && child->gameObject().activeInHierarchy() ? &child->gameObject() : nullptr;
}

std::optional<BodyView> viewBody(engine::World& world) {
    engine::GameObject* player = world.findWithTag(game::names::kPlayerTag);
    engine::GameObject* camera = world.findByName(game::names::kCameraRig);
    if (!player || !camera) return std::nullopt;
    BodyView v;
    v.position = player->transform().position();
    Vec3 f = player->transform().forward();
    f.y = 0;
    // A nearly vertical forward has no usable flat part, and normalizing it would divide by about
    // zero; the default +z stays.
    if (glm::dot(f, f) > 1e-6f) v.forward = glm::normalize(f);
    v.eye = camera->transform().position();
    v.look = camera->transform().forward();
    return v;
}

bool inControl(engine::World& world) {
    engine::GameObject* player = world.findWithTag(game::names::kPlayerTag);
    if (!player) return false;
    for (const auto& c : player->components())
        if (c->className() == "FirstPersonController") return c->enabled();
    return false;
}

float yawBetween(Vec3 from, Vec3 to) {
    from.y = to.y = 0;
    if (glm::dot(from, from) < 1e-8f || glm::dot(to, to) < 1e-8f) return 0;
    from = glm::normalize(from);
    to = glm::normalize(to);
    // Left-handed, y up: from forward (+z) to right (+x) is a positive turn.
    const float sine = from.z * to.x - from.x * to.z;
    // From +z to +x the sine is 1 and the cosine 0, giving +90 degrees.
    const float cosine = glm::dot(from, to);
    return glm::degrees(std::atan2(sine, cosine));
}

float pitchBetween(Vec3 from, Vec3 to) {
    auto elevation = [](Vec3 v) {
        const float flat = std::sqrt(v.x * v.x + v.z * v.z);
        return glm::degrees(std::atan2(v.y, flat));
    };
    return elevation(to) - elevation(from);
}

} // namespace autoplay
