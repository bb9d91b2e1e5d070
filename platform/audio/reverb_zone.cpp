/*
 * Registers a box-shaped zone with its world's audio system while the component is enabled, and
 * answers whether a point lies in the box. The scene's preset names are mapped to room kinds here.
 */
#include "platform/audio/reverb_zone.h"

#include <cmath>

#include "platform/audio/audio_system.h"
#include "platform/core/game_object.h"
#include "platform/core/world.h"
#include "platform/scene/component_class.h"

namespace engine {

template <>
struct EnumNames<ReverbRoom> {
    static constexpr std::pair<const char*, ReverbRoom> values[] = {
        {"none", ReverbRoom::None},           {"cell", ReverbRoom::Cell},
        {"small_room", ReverbRoom::SmallRoom}, {"corridor", ReverbRoom::Corridor},
        {"lab_room", ReverbRoom::LabRoom},     {"cold_store", ReverbRoom::ColdStore},
        {"hall", ReverbRoom::Hall},           {"arena", ReverbRoom::Arena}};
};

void ReverbZone::describe(ClassBuilder<ReverbZone>& c) {
    c.field("preset", &ReverbZone::m_preset).field("size", &ReverbZone::m_size);
}
LAB_COMPONENT(ReverbZone);

bool ReverbZone::contains(Vec3 point) const {
    // Faces count as inside: the default 10 x 4 x 10 box reaches 5 m sideways and 2 m up and down.
    const Vec3 d = point - transform().position();
    return std::fabs(d.x) <= 0.5f * m_size.x && std::fabs(d.y) <= 0.5f * m_size.y && std::fabs(d.z) <= 0.5f * m_size.z;
}

void ReverbZone::onEnable() {
    // Kept so that onDisable() leaves the same system it joined; it may be null.
    m_system = AudioSystem::of(world());
    if (m_system) m_system->addZone(*this);
}

void ReverbZone::onDisable() {
    if (m_system) m_system->removeZone(*this);
    m_system = nullptr;
}

} // namespace engine
