/*
 * Holds a camera's settings as fields and mirrors them into the world's RenderScene while the
 * component is enabled. Enabling looks up the scene, brings the fields into range and trades them
 * for a handle; the setters then push the full set through that handle, and disabling gives it
 * back. A null scene pointer marks the camera as not registered, and the setters then only store
 * their values for the next enable.
 */
#include "platform/render/camera.h"

#include <algorithm>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/render/render_scene.h"
#include "platform/scene/component_class.h"

namespace engine {

void Camera::describe(ClassBuilder<Camera>& c) {
    c.single();
    c.field("fieldOfView", &Camera::m_fieldOfView, engine::within(1, 179))
        .field("nearClip", &Camera::m_nearClip, engine::above(0))
        .field("farClip", &Camera::m_farClip, engine::above(0))
        .field("background", &Camera::m_background)
        .field("depth", &Camera::m_depth)
        .field("toneMapping", &Camera::m_toneMapping)
        .field("exposure", &Camera::m_exposure)
        .field("vignette", &Camera::m_vignette)
        .field("filmGrain", &Camera::m_filmGrain)
        .field("bloom", &Camera::m_bloom);
}
LAB_COMPONENT(Camera);

void Camera::onEnable() {
    m_scene = RenderScene::of(world());
    if (!m_scene) return;
    if (m_fieldOfView < 1 || m_fieldOfView > 179) {
        log::warning(gameObject().path(), ": Camera fieldOfView must be 1..179 degrees, not ", m_fieldOfView);
        m_fieldOfView = std::clamp(m_fieldOfView, 1.0f, 179.0f);
    }
    // Both planes are replaced even if only one is wrong: near 0.3 with far 0.2 becomes 0.05 and
    // 200.
    if (m_nearClip <= 0 || m_farClip <= m_nearClip) {
        log::warning(gameObject().path(), ": Camera needs 0 < nearClip < farClip (got ", m_nearClip, " and ", m_farClip,
                     "); using 0.05 and 200");
        m_nearClip = 0.05f;
        m_farClip = 200;
    }
    if (m_exposure <= 0) {
        log::warning(gameObject().path(), ": Camera exposure must be above 0, not ", m_exposure, "; using 1");
        m_exposure = 1;
    }
    m_vignette = std::clamp(m_vignette, 0.0f, 1.0f);
    m_filmGrain = std::clamp(m_filmGrain, 0.0f, 1.0f);
    m_bloom = std::clamp(m_bloom, 0.0f, 1.0f);
    m_handle = m_scene->addCamera(transform(), settings());
}

CameraDesc Camera::settings() const {
    CameraDesc d{m_fieldOfView, m_nearClip, m_farClip, m_background, m_depth, {}};
    d.post = {m_toneMapping, m_exposure, m_vignette, m_filmGrain, m_bloom};
    return d;
}

// Removal needs the handle, so it comes before the handle is cleared. The null check covers a
// camera that found no scene when it was enabled.
void Camera::onDisable() {
    if (m_scene) m_scene->removeCamera(m_handle);
    m_scene = nullptr;
    m_handle = {};
}

// Corrects out-of-range values without the warnings onEnable logs.
void Camera::setSettings(const CameraDesc& d) {
    m_fieldOfView = std::clamp(d.fieldOfView, 1.0f, 179.0f);
    m_nearClip = d.nearClip > 0 ? d.nearClip : 0.05f;
    // Compared with the near plane just stored, not the one passed in: near 0.1 with far 0.05
    // gives a far plane of 100.
    m_farClip = d.farClip > m_nearClip ? d.farClip : m_nearClip * 1000;
    m_background = d.background;
    m_depth = d.depth;
    m_toneMapping = d.post.toneMapping;
    m_exposure = d.post.exposure > 0 ? d.post.exposure : 1;
    m_vignette = std::clamp(d.post.vignette, 0.0f, 1.0f);
    m_filmGrain = std::clamp(d.post.filmGrain, 0.0f, 1.0f);
    m_bloom = std::clamp(d.post.bloom, 0.0f, 1.0f);
    if (m_scene) m_scene->setCamera(m_handle, settings());
}

void Camera::setFieldOfView(float degrees) {
    m_fieldOfView = std::clamp(degrees, 1.0f, 179.0f);
    if (m_scene) m_scene->setCamera(m_handle, settings());
}

} // namespace engine
