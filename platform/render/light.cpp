/*
 * Keeps a light's settings on a game object and mirrors them into the world's render scene while
 * the component is enabled. Enabling registers the light with its transform and keeps the handle;
 * each setter changes the members first and then sends the full settings through that handle;
 * disabling removes the light and forgets both scene and handle.
 */
#include "platform/render/light.h"

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/render/render_field_names.h"
#include "platform/render/render_scene.h"
#include "platform/scene/component_class.h"

namespace engine {

void Light::describe(ClassBuilder<Light>& c) {
    c.single();
    c.field("kind", &Light::m_kind)
        .field("color", &Light::m_color)
        .field("intensity", &Light::m_intensity, engine::atLeast(0))
        .field("range", &Light::m_range, engine::above(0))
        .field("spotAngle", &Light::m_spotAngle, engine::within(1, 170))
        .field("spotSoftness", &Light::m_spotSoftness)
        .field("flicker", &Light::m_flicker)
        .field("flickerRate", &Light::m_flickerRate)
        .field("castShadows", &Light::m_castShadows)
        .field("beam", &Light::m_beam);
}
LAB_COMPONENT(Light);

LightDesc Light::settings() const {
    // Filled by position, so the order must match LightDesc's fields; two swapped floats would
    // still compile.
    return {m_kind, m_color, m_intensity, m_range, m_spotAngle, m_spotSoftness, m_flicker, m_flickerRate, m_castShadows, m_beam};
}

void Light::onEnable() {
    m_scene = RenderScene::of(world());
    if (!m_scene) return;
    // The shader divides distance by range, so zero must not reach the scene.
    if (m_range <= 0) {
        log::warning(gameObject().path(), ": Light range must be above 0 metres; using 1");
        m_range = 1;
    }
    m_handle = m_scene->addLight(transform(), settings());
}

void Light::onDisable() {
    // Removal needs the handle, so it comes before the reset below. The scene is null if enabling
    // found none.
    if (m_scene) m_scene->removeLight(m_handle);
    m_scene = nullptr;
    m_handle = {};
}

void Light::push() {
    // Without a scene the change stays in the members, and the next onEnable sends it.
    if (m_scene) m_scene->setLight(m_handle, settings());
}

void Light::setSettings(const LightDesc& d) {
    m_kind = d.kind;
    m_color = d.color;
    m_intensity = d.intensity;
    // A NaN fails the comparison too and becomes 1.
    m_range = d.range > 0 ? d.range : 1;
    m_spotAngle = d.spotAngle;
    m_spotSoftness = d.spotSoftness;
    m_flicker = d.flicker;
    m_flickerRate = d.flickerRate;
    m_castShadows = d.castShadows;
    m_beam = d.beam;
    // One push after all the fields, so the scene never gets a half-changed light.
    push();
}

void Light::setIntensity(float intensity) {
    m_intensity = intensity;
    push();
}

void Light::setColor(Color color) {
    m_color = color;
    push();
}

} // namespace engine
