#pragma once
// Light: a point light at its object, or a spot shining along the object's forward (+z): put
// one on the camera for the flashlight. At most 8 lights reach a frame: those whose reach is
// nearest the camera.
//
// Scene fields: kind ("Point", "Spot"), color, intensity (brightness at 1 m), range (metres),
// spotAngle (full cone, degrees), spotSoftness (0..1 of the cone's edge that fades), flicker
// (0 steady .. 1 dips to black), flickerRate (dips per second, roughly; follows game time),
// castShadows (the flashlight and up to three such lights nearest the camera get a shadow map),
// beam (a spot drawn as a flashlight's beam: hot centre, soft spill, faint ring).

#include "platform/core/component.h"
#include "platform/render/render_types.h"

namespace engine {

class RenderScene;
template <class T>
class ClassBuilder;

class Light : public Component {
public:
    static void describe(ClassBuilder<Light>& c);

    LightDesc settings() const;
    void setSettings(const LightDesc& desc);
    float intensity() const { return m_intensity; }
    void setIntensity(float intensity);
    void setColor(Color color);

    void onEnable() override;
    void onDisable() override;

private:
    void push();

    LightKind m_kind = LightKind::Point;
    Color m_color{1, 1, 1, 1};
    float m_intensity = 1;
    float m_range = 8;
    float m_spotAngle = 50;
    float m_spotSoftness = 0.4f;
    float m_flicker = 0;
    float m_flickerRate = 8;
    bool m_castShadows = false;
    bool m_beam = false;
    RenderScene* m_scene = nullptr;
    LightHandle m_handle;
};

} // namespace engine
