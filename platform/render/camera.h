#pragma once
// Camera: the view the 3D scene is drawn from, at its object looking along the object's
// forward (+z). Of the enabled cameras the one with the highest depth draws.
//
// Scene fields: fieldOfView (vertical, degrees), nearClip, farClip (metres), background (the
// clear colour where there is no fog), depth; the pass over the finished view: toneMapping,
// exposure, vignette, filmGrain, bloom (all off by default).

#include "platform/core/component.h"
#include "platform/render/render_types.h"

namespace engine {

class RenderScene;
template <class T>
class ClassBuilder;

class Camera : public Component {
public:
    static void describe(ClassBuilder<Camera>& c);

    CameraDesc settings() const;
    void setSettings(const CameraDesc& desc);
    float fieldOfView() const { return m_fieldOfView; }
    void setFieldOfView(float degrees);

    void onEnable() override;
    void onDisable() override;

private:
    float m_fieldOfView = 60;
    float m_nearClip = 0.05f;
    float m_farClip = 200;
    Color m_background{0, 0, 0, 1};
    int m_depth = 0;
    bool m_toneMapping = false;
    float m_exposure = 1;
    float m_vignette = 0;
    float m_filmGrain = 0;
    float m_bloom = 0;

    RenderScene* m_scene = nullptr;
    CameraHandle m_handle;
};

} // namespace engine
