#pragma once
// MeshRenderer: draws a procedural shape with a material at its object's placement. Shown
// while the component is enabled and its object active; changes are pushed to the renderer.
//
// Scene fields: mesh ("Box", "Cylinder", "Capsule", "Sphere", "Plane"), size [x, y, z] (the
// bounding box in metres: a cylinder's or capsule's diameter is x, its height y; a plane spans
// x by z), color, emission, emissionIntensity, texture (a generated texture's name),
// textureScale (repeats per metre, or per face with "Mesh" mapping), mapping ("Box", "Mesh"),
// castShadows (on by default; off for the gun in the player's hands), model (a composite of
// the model library, platform/render/model_library.h, drawn instead of `mesh`: then `size`
// scales the model's own metres, [1, 1, 1] as built).

#include "platform/core/component.h"
#include "platform/render/render_types.h"
#include "platform/render/model_library.h"
#include "platform/render/texture_library.h"

namespace engine {

class RenderScene;
template <class T>
class ClassBuilder;

class MeshRenderer : public Component {
public:
    static void describe(ClassBuilder<MeshRenderer>& c);

    MeshKind mesh() const { return m_mesh; }
    Vec3 size() const { return m_size; }
    const Color& color() const { return m_color; }
    const Color& emission() const { return m_emission; }
    float emissionIntensity() const { return m_emissionIntensity; }
    const std::string& texture() const { return m_texture.name; }

    void setShape(MeshKind mesh, Vec3 size);
    // A model of the model library ("" for the plain shape again); an unknown name is logged and ignored.
    void setModel(const std::string& name);
    void setColor(Color color);
    void setEmission(Color emission, float intensity = 1);
    // A generated texture by name ("" for none); an unknown name is logged and ignored.
    void setTexture(const std::string& name, float scale = 1);

    void onEnable() override;
    void onDisable() override;

private:
    MaterialDesc material() const;
    MeshShape shape() const;
    void push();

    MeshKind m_mesh = MeshKind::Box;
    Vec3 m_size{1, 1, 1};
    Color m_color{1, 1, 1, 1};
    Color m_emission{0, 0, 0, 1};
    float m_emissionIntensity = 1;
    TextureName m_texture;
    float m_textureScale = 1;
    TextureMapping m_mapping = TextureMapping::Box;
    bool m_castShadows = true;
    ModelName m_model;

    RenderScene* m_scene = nullptr;
    MeshHandle m_handle;
};

} // namespace engine
