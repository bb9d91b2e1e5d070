#pragma once
// HurtFeedback, on the HUD: what the player sees, hears and feels of being hurt, read from the
// player's hit points each frame. A hit that counted (not immune, alive) brings red in from the
// screen's edges, as strong as the hit was hard, fading over `fadeTime`; a hurt sound (never
// the same twice running) and a short vibration go with it. Under `lowHealth` points the heart
// beats and the view drains of colour and darkens, until the respawn brings the points back.
//
// The whole-picture effects go to the renderer each frame (RenderScene::setScreenEffects),
// whose pass after the 3D view draws them under the HUD. `vignette` and `shade`, where set,
// draw the same with 2D images, for a renderer without that pass.

#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/scene/component_class.h"
#include "platform/ui/image.h"

namespace game {

class Player;

class HurtFeedback : public engine::Component {
public:
    engine::Ref<engine::GameObject> player;   // the object with Player
    engine::Ref<engine::Image> vignette;      // red edges, tinted by the hurt (optional)
    engine::Ref<engine::Image> shade;         // dark edges of low health (optional)
    std::vector<engine::AudioClipRef> hurtSounds;
    engine::AudioClipRef heartbeat;
    float fadeTime = 0.6f;       // seconds a full-strength hurt takes to fade
    int lowHealth = 30;          // hit points below which the heart beats
    float beatInterval = 1.1f;   // seconds between heartbeats (quicker nearer death)

    // 0..1: this frame's strength of the hurt (the red edges also throb under low health) and
    // of the low-health view.
    float hurt() const { return m_hurt; }
    float low() const { return m_low; }
    // Strength of the red edges a hit of `damage` points brings.
    static float strengthOf(int damage);

    void onStart() override;
    void onFrame() override;
    void onDisable() override;
    static void describe(engine::ClassBuilder<HurtFeedback>& c);

private:
    void hit(int damage);
    void beat(float dt, const Player& p);
    void show();

    int m_lastHp = 0;
    bool m_seen = false;
    float m_hurt = 0;
    float m_peak = 0;
    float m_low = 0;
    float m_pulse = 0; // 1 at a heartbeat, dying away
    bool m_beating = false;
    float m_beatClock = 0;
    std::size_t m_nextSound = 0;
};

} // namespace game
