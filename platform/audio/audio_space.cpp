#include "platform/audio/audio_system.h"

#include <algorithm>

#include "platform/audio/audio_listener.h"
#include "platform/audio/reverb_preset.h"
#include "platform/audio/reverb_zone.h"
#include "platform/core/game_object.h"

// The space around the listener: which room's reverb it hears, and which sources a wall or a
// shut door stands in front of.
namespace engine {

void AudioSystem::addZone(ReverbZone& zone) {
    if (std::find(m_zones.begin(), m_zones.end(), &zone) == m_zones.end()) m_zones.push_back(&zone);
}

void AudioSystem::removeZone(ReverbZone& zone) { std::erase(m_zones, &zone); }

Vec3 AudioSystem::listenerPosition() const {
    return m_listeners.empty() ? Vec3{0} : m_listeners.back()->transform().position();
}

void AudioSystem::updateRoom(float seconds) {
    const Vec3 ears = listenerPosition();
    const ReverbZone* inside = nullptr;
    for (const ReverbZone* zone : m_zones)
        if (zone->contains(ears) && (!inside || zone->volume() < inside->volume())) inside = zone;
    const ReverbPreset* room = inside ? reverbPreset(inside->preset()) : nullptr;
    if (room != m_roomTo) {
        if (room == m_roomFrom && m_roomBlend < 1) {
            // Stepping back before the fade ended: it fades back from where it got to.
            std::swap(m_roomFrom, m_roomTo);
            m_roomBlend = 1 - m_roomBlend;
        } else {
            if (m_roomBlend >= 0.5f) m_roomFrom = m_roomTo; // from the room heard more
            m_roomTo = room;
            m_roomBlend = 0;
        }
    }
    m_roomBlend = std::min(1.0f, m_roomBlend + seconds / kReverbFadeSeconds);
    if (m_roomBlend >= 1) m_roomFrom = m_roomTo;
    m_backend->setRoom(m_roomFrom, m_roomTo, m_roomBlend);
}

void AudioSystem::updateOcclusion(AudioSource& source, float seconds) {
    if (source.spatialBlend() <= 0 || !m_occlusionTest) {
        source.m_occlusion = source.m_occlusionTarget = 0;
        return;
    }
    source.m_occlusionCheckIn -= seconds;
    if (source.m_occlusionCheckIn <= 0) {
        source.m_occlusionTarget =
            m_occlusionTest(m_listeners.empty() ? nullptr : &m_listeners.back()->gameObject(), listenerPosition(),
                            source.transform().position())
                ? 1.0f
                : 0.0f;
        // A new source is heard right at once; later checks come in turns, not all in one frame.
        const bool first = !source.m_occlusionChecked;
        source.m_occlusionChecked = true;
        source.m_occlusionCheckIn = kOcclusionCheckSeconds * (1 + 0.25f * float(m_occlusionTurn++ % 4) / 4);
        if (first) source.m_occlusion = source.m_occlusionTarget;
    }
    const float step = seconds / kOcclusionFadeSeconds;
    source.m_occlusion += std::clamp(source.m_occlusionTarget - source.m_occlusion, -step, step);
}

} // namespace engine
