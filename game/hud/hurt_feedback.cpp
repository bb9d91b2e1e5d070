#include "game/hud/hurt_feedback.h"

#include <algorithm>
#include <cstdio>

#include "game/player/player.h"
#include "game/presentation/vibration.h"
#include "platform/audio/audio_source.h"
#include "platform/core/game_object.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"
#include "platform/render/render_scene.h"

namespace game {
namespace {

// How fast the low-health view comes in and lifts, per second.
constexpr float kLowRate = 2.5f;

} // namespace

void HurtFeedback::describe(engine::ClassBuilder<HurtFeedback>& c) {
    c.single();
    c.field("player", &HurtFeedback::player, engine::objectWith<Player>())
        .field("vignette", &HurtFeedback::vignette)
        .field("shade", &HurtFeedback::shade)
        .field("hurtSounds", &HurtFeedback::hurtSounds)
        .field("heartbeat", &HurtFeedback::heartbeat)
        .field("fadeTime", &HurtFeedback::fadeTime)
        .field("lowHealth", &HurtFeedback::lowHealth)
        .field("beatInterval", &HurtFeedback::beatInterval);
}
LAB_COMPONENT(HurtFeedback);

float HurtFeedback::strengthOf(int damage) { return damage <= 0 ? 0.0f : std::clamp(0.3f + float(damage) / 40.0f, 0.0f, 1.0f); }

void HurtFeedback::onStart() { show(); }

void HurtFeedback::onFrame() {
    const Player* p = player ? player->tryGetComponent<Player>() : nullptr;
    if (!p) return;
    const float dt = world().time().frameTime();
    if (m_hurt > 0) m_hurt = std::max(0.0f, m_hurt - dt * m_peak / std::max(fadeTime, 0.01f));
    // A hit shows as a drop in the points (an immune or dead player's points do not drop), at
    // full strength on the frame it lands.
    if (m_seen && p->hp < m_lastHp) hit(m_lastHp - p->hp);
    m_lastHp = p->hp;
    m_seen = true;
    // The view stays drained through the death until the respawn gives the points back.
    const float target = p->hp < lowHealth ? 0.6f + 0.4f * (1 - std::max(p->hp, 0) / float(std::max(lowHealth, 1))) : 0.0f;
    m_low = m_low < target ? std::min(target, m_low + dt * kLowRate) : std::max(target, m_low - dt * kLowRate);
    m_pulse = std::max(0.0f, m_pulse - dt * 2.5f);
    beat(dt, *p);
    show();
}

void HurtFeedback::hit(int damage) {
    const float strength = strengthOf(damage);
    m_peak = std::max(strength, m_hurt);
    m_hurt = m_peak;
    char details[48];
    std::snprintf(details, sizeof details, "%d %.2f", damage, double(strength));
    engine::trace::emit("hud.hurt", details);
    if (!hurtSounds.empty())
        if (auto* au = gameObject().tryGetComponent<engine::AudioSource>()) {
            au->playOneShot(hurtSounds[m_nextSound % hurtSounds.size()]);
            ++m_nextSound;
        }
    vibrate(world(), 0.3f + 0.5f * strength, 0.12f + 0.1f * strength);
}

void HurtFeedback::beat(float dt, const Player& p) {
    m_beating = p.alive && p.hp < lowHealth;
    if (!m_beating || !heartbeat) {
        m_beatClock = 0;
        return;
    }
    m_beatClock -= dt;
    if (m_beatClock > 0) return;
    // The nearer death, the quicker the beat.
    const float urgency = 1 - std::max(p.hp, 0) / float(std::max(lowHealth, 1));
    m_beatClock = beatInterval * (1 - 0.3f * urgency);
    m_pulse = 1;
    if (auto* au = gameObject().tryGetComponent<engine::AudioSource>()) au->playOneShot(heartbeat, 0.6f + 0.4f * urgency);
}

void HurtFeedback::show() {
    // Under low health the red edges also throb faintly with each heartbeat, while it beats.
    const float edges = std::max(m_hurt, m_beating ? m_low * (0.12f + 0.2f * m_pulse) : 0.0f);
    if (engine::RenderScene* r = engine::RenderScene::of(world())) r->setScreenEffects({edges, m_low});
    if (vignette) vignette->setColor({0.75f, 0.02f, 0.02f, std::min(1.0f, edges * 0.95f)});
    if (shade) shade->setColor({0.03f, 0, 0, std::min(1.0f, m_low * 1.1f)});
}

void HurtFeedback::onDisable() {
    m_hurt = 0;
    m_low = 0;
    m_pulse = 0;
    m_beating = false;
    if (gameObject().world()) show();
}

} // namespace game
