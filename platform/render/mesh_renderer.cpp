/*
 * Mirrors a mesh's shape and material from plain fields into a RenderScene entry that exists while
 * the component is enabled. onEnable builds both descriptions and keeps the returned handle, and
 * onDisable removes that entry. Setters store the field first, then resend the whole shape or the
 * whole material. A null m_scene means there is no entry, so setters then only store values for
 * the next onEnable to pick up.
 */
#include "platform/render/mesh_renderer.h"

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/render/render_field_names.h"
#include "platform/render/render_scene.h"
#include "platform/scene/component_class.h"

namespace engine {

void MeshRenderer::describe(ClassBuilder<MeshRenderer>& c) {
    c.single();
    c.field("mesh", &MeshRenderer::m_mesh)
        .field("size", &MeshRenderer::m_size, engine::above(0))
        .field("color", &MeshRenderer::m_color)
        .field("emission", &MeshRenderer::m_emission)
        .field("emissionIntensity", &MeshRenderer::m_emissionIntensity, engine::atLeast(0))
        .field("texture", &MeshRenderer::m_texture)
        .field("textureScale", &MeshRenderer::m_textureScale, engine::above(0))
        .field("mapping", &MeshRenderer::m_mapping)
        .field("castShadows", &MeshRenderer::m_castShadows)
        .field("model", &MeshRenderer::m_model);
}
LAB_COMPONENT(MeshRenderer);

MaterialDesc MeshRenderer::material() const {
    MaterialDesc m;
    m.color = m_color;
    m.emission = m_emission;
    m.emissionIntensity = m_emissionIntensity;
    // With no name, both maps keep MaterialDesc's defaults; otherwise one name yields both, so
    // colour and relief match.
    if (!m_texture.name.empty()) {
        m.texture = generatedTexture(m_texture.name);
        m.normalMap = generatedNormalMap(m_texture.name);
    }
    m.textureScale = m_textureScale;
    m.mapping = m_mapping;
    m.castShadows = m_castShadows;
    return m;
}

void MeshRenderer::onEnable() {
    m_scene = RenderScene::of(world());
    if (!m_scene) return;
    if (m_size.x <= 0 || m_size.y <= 0 || m_size.z <= 0)
        log::warning(gameObject().path(), ": MeshRenderer size must be above 0 on every axis; drawn at the smallest size");
    if (m_textureScale <= 0) {
        log::warning(gameObject().path(), ": MeshRenderer textureScale must be above 0; using 1");
        // Stored in the field, not just passed on, because every later push() rebuilds the
        // material from it.
        m_textureScale = 1;
    }
    m_handle = m_scene->addMesh(transform(), shape(), material());
}

void MeshRenderer::onDisable() {
    if (m_scene) m_scene->removeMesh(m_handle);
    // Setters test this pointer, so clearing it keeps them from using the removed handle.
    m_scene = nullptr;
    m_handle = {};
}

void MeshRenderer::push() {
    if (m_scene) m_scene->setMaterial(m_handle, material());
}

void MeshRenderer::setShape(MeshKind mesh, Vec3 size) {
    m_mesh = mesh;
    m_size = size;
    if (m_scene) m_scene->setShape(m_handle, shape());
}

void MeshRenderer::setModel(const std::string& name) {
    // modelNumber gives 0 for "" as well, so the empty name is let through first: it clears the
    // model.
    if (!name.empty() && modelNumber(name) == 0) {
        log::error(gameObject().path(), ": MeshRenderer has no model called \"", name, "\"");
        return;
    }
    m_model.name = name;
    if (m_scene) m_scene->setShape(m_handle, shape());
}

MeshShape MeshRenderer::shape() const {
    MeshShape s{m_mesh, m_size};
    // Number 0 yields null, which leaves the plain m_mesh at m_size.
    if (const Model* model = modelByNumber(modelNumber(m_model.name))) {
        s.model = modelNumber(m_model.name);
        s.size = model->size * m_size;
        // The model's mesh is fitted around its own centre, so this offset restores its origin. A
        // centre at y 0.1 with size y 2 gives 0.2.
        s.offset = model->centre * m_size;
    }
    return s;
}

void MeshRenderer::setColor(Color color) {
    m_color = color;
    push();
}

void MeshRenderer::setEmission(Color emission, float intensity) {
    m_emission = emission;
    m_emissionIntensity = intensity;
    push();
}

void MeshRenderer::setTexture(const std::string& name, float scale) {
    if (!name.empty() && !isGeneratedTexture(name)) {
        log::error(gameObject().path(), ": MeshRenderer has no texture called \"", name, "\"");
        return;
    }
    m_texture.name = name;
    m_textureScale = scale > 0 ? scale : 1;
    push();
}

} // namespace engine
