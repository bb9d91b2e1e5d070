#pragma once
// AudioListener: the ears of the scene, on the camera. Positional sources are heard from its
// object's position and orientation. With several enabled listeners the one enabled last
// hears; with none, the world origin looking down +z does.

#include "platform/core/component.h"

namespace engine {

class AudioSystem;

class AudioListener : public Component {
public:
    void onEnable() override;
    void onDisable() override;

private:
    AudioSystem* m_system = nullptr;
};

} // namespace engine
