/*
 * Feeds a scene's ambient light and fog to the renderer as one environment entry. Enabling adds
 * the entry, setters change the fields and resend the whole set, and disabling removes it.
 */
#include "platform/render/render_settings.h"

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/render/render_scene.h"
#include "platform/scene/component_class.h"

namespace engine {

void RenderSettings::describe(ClassBuilder<RenderSettings>& c) {
    c.single();
    c.field("ambient", &RenderSettings::m_ambient)
        .field("ambientIntensity", &RenderSettings::m_ambientIntensity, engine::atLeast(0))
        .field("fog", &RenderSettings::m_fog)
        .field("fogColor", &RenderSettings::m_fogColor)
        .field("fogStart", &RenderSettings::m_fogStart)
        .field("fogEnd", &RenderSettings::m_fogEnd);
}
LAB_COMPONENT(RenderSettings);

void RenderSettings::onEnable() {
    m_scene = RenderScene::of(world());
    if (!m_scene) return;
    // Corrected before settings() is read below, so the scene receives the repaired range. With
    // fog off, the range is left as authored.
    if (m_fog && m_fogEnd <= m_fogStart) {
        log::warning(gameObject().path(), ": RenderSettings fogEnd (", m_fogEnd, ") must lie beyond fogStart (",
                     m_fogStart, "); fog ends 1 m after it starts");
        m_fogEnd = m_fogStart + 1;
    }
    m_handle = m_scene->addEnvironment(settings());
}

void RenderSettings::onDisable() {
    if (m_scene) m_scene->removeEnvironment(m_handle);
    // With the pointer null, later setters change only the fields; the next onEnable sends them.
    m_scene = nullptr;
    m_handle = {};
}

void RenderSettings::push() {
    if (m_scene) m_scene->setEnvironment(m_handle, settings());
}

void RenderSettings::setSettings(const EnvironmentDesc& d) {
    m_ambient = d.ambient;
    m_ambientIntensity = d.ambientIntensity;
    m_fog = d.fog;
    m_fogColor = d.fogColor;
    m_fogStart = d.fogStart;
    // An end not beyond the start becomes start + 1, fog on or off: start 10 with end 6 gives 11.
    m_fogEnd = d.fogEnd > d.fogStart ? d.fogEnd : d.fogStart + 1;
    push();
}

void RenderSettings::setAmbientIntensity(float intensity) {
    m_ambientIntensity = intensity;
    push();
}

void RenderSettings::setFog(bool on) {
    m_fog = on;
    push();
}

} // namespace engine
