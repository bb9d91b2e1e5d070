#pragma once
// Crosshair, on the dot in the middle of the HUD: shown while the player has control and the
// firearm is out. A shot that lands on a mutant flashes the hit mark round the dot (white for
// the body; red, larger and with a sharper sound for the head). Traced as hud.hitmark.

#include "platform/audio/audio_clip.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/scene/component_class.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

namespace game {

class FirstPersonController;
class WeaponScript;

class Crosshair : public engine::Component {
public:
    engine::Ref<engine::GameObject> player; // the object with the controller
    engine::Ref<engine::GameObject> weapon; // the firearm (WeaponScript)
    engine::Ref<engine::Image> mark;        // the hit mark round the dot
    engine::AudioClipRef hitSound;
    engine::AudioClipRef headSound;
    float markTime = 0.18f;     // seconds a body hit's mark shows
    float headMarkTime = 0.3f;  // seconds a head hit's mark shows
    engine::Color dotColor{1, 1, 1, 0.85f};

    bool shown() const { return m_shown; }
    float markLeft() const { return m_markLeft; }

    void onFrame() override;
    static void describe(engine::ClassBuilder<Crosshair>& c);

private:
    void hitMark(bool head);

    bool m_shown = false;
    bool m_seen = false;
    int m_body = 0;
    int m_head = 0;
    float m_markLeft = 0;
    bool m_headMark = false;
    engine::Vec2 m_markSize{0, 0};
};

} // namespace game
