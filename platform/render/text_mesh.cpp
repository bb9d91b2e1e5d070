/*
 * Keeps one text entry in the world's RenderScene in step with a component's fields. Enabling adds
 * the entry and keeps its handle, each setter stores its value and sends the whole description
 * again, and disabling removes the entry. A setter called while disabled only stores, and the next
 * enable picks the value up.
 */
#include "platform/render/text_mesh.h"

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/render/render_field_names.h"
#include "platform/render/render_scene.h"
#include "platform/scene/component_class.h"

namespace engine {

void TextMesh::describe(ClassBuilder<TextMesh>& c) {
    c.single();
    c.field("text", &TextMesh::m_text)
        .field("fontSize", &TextMesh::m_fontSize, engine::above(0))
        .field("color", &TextMesh::m_color)
        .field("emission", &TextMesh::m_emission)
        .field("emissionIntensity", &TextMesh::m_emissionIntensity)
        .field("anchor", &TextMesh::m_anchor)
        .field("bold", &TextMesh::m_bold);
}
LAB_COMPONENT(TextMesh);

TextDesc TextMesh::settings() const {
    // Filled by position, so this order must match the members of TextDesc.
    return {m_text, m_fontSize, m_color, m_emission, m_emissionIntensity, m_anchor, m_bold};
}

void TextMesh::onEnable() {
    m_scene = RenderScene::of(world());
    if (!m_scene) return;
    if (m_fontSize <= 0) {
        log::warning(gameObject().path(), ": TextMesh fontSize must be above 0 metres; using 0.2");
        m_fontSize = 0.2f;
    }
    m_handle = m_scene->addText(transform(), settings());
}

void TextMesh::onDisable() {
    if (m_scene) m_scene->removeText(m_handle);
    // Null marks the text as not shown: push() then does nothing and cannot use the old handle.
    m_scene = nullptr;
    m_handle = {};
}

void TextMesh::push() {
    if (m_scene) m_scene->setText(m_handle, settings());
}

void TextMesh::setText(std::string text) {
    m_text = std::move(text);
    push();
}

void TextMesh::setColor(Color color) {
    m_color = color;
    push();
}

void TextMesh::setEmission(Color emission) {
    m_emission = emission;
    push();
}

} // namespace engine
