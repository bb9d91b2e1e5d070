/*
 * Registers the listener with its world's audio system while enabled. The pointer cached in
 * onEnable() makes onDisable() unregister from that same system.
 */
#include "platform/audio/audio_listener.h"

#include "platform/audio/audio_system.h"
#include "platform/core/world.h"
#include "platform/scene/component_class.h"

namespace engine {

LAB_COMPONENT(AudioListener);

void AudioListener::onEnable() {
    m_system = AudioSystem::of(world());
    if (m_system) m_system->addListener(*this);
}

void AudioListener::onDisable() {
    if (m_system) m_system->removeListener(*this);
    m_system = nullptr;
}

} // namespace engine
