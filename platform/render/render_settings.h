#pragma once
// RenderSettings: a scene's ambient light and distance fog. The most recently enabled one is in
// force; disabling it (its scene unloading) restores the one before.
//
// Scene fields: ambient (colour), ambientIntensity, fog (on/off), fogColor (also the
// background while fog is on), fogStart, fogEnd (metres from the camera).

#include "platform/core/component.h"
#include "platform/render/render_types.h"

namespace engine {

class RenderScene;
template <class T>
class ClassBuilder;

class RenderSettings : public Component {
public:
    static void describe(ClassBuilder<RenderSettings>& c);

    EnvironmentDesc settings() const { return {m_ambient, m_ambientIntensity, m_fog, m_fogColor, m_fogStart, m_fogEnd}; }
    void setSettings(const EnvironmentDesc& desc);
    void setAmbientIntensity(float intensity);
    void setFog(bool on);

    void onEnable() override;
    void onDisable() override;

private:
    void push();

    Color m_ambient{0.06f, 0.06f, 0.07f, 1};
    float m_ambientIntensity = 1;
    bool m_fog = true;
    Color m_fogColor{0.02f, 0.02f, 0.03f, 1};
    float m_fogStart = 4;
    float m_fogEnd = 30;

    RenderScene* m_scene = nullptr;
    EnvironmentHandle m_handle;
};

} // namespace engine
