/*
 * Polls the weapon's running hit counts each frame and turns a rise into a hit mark, a sound and a
 * trace line. onFrame compares the counts with the last ones it saw, calls hitMark on a rise, then
 * runs the mark's time down and colours the dot and the mark. hitMark starts the timer and sets
 * size and sound; the fade is left to onFrame.
 */
#include "game/hud/crosshair.h"

#include <algorithm>

#include "game/player/first_person_controller.h"
#include "game/weapons/weapon_script.h"
#include "platform/audio/audio_source.h"
#include "platform/core/game_object.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"

namespace game {

void Crosshair::describe(engine::ClassBuilder<Crosshair>& c) {
    c.single();
    c.field("player", &Crosshair::player, engine::objectWith<FirstPersonController>())
        .field("weapon", &Crosshair::weapon, engine::objectWith<WeaponScript>())
        .field("mark", &Crosshair::mark)
        .field("hitSound", &Crosshair::hitSound)
        .field("headSound", &Crosshair::headSound)
        .field("markTime", &Crosshair::markTime)
        .field("headMarkTime", &Crosshair::headMarkTime)
        .field("dotColor", &Crosshair::dotColor);
}
LAB_COMPONENT(Crosshair);

void Crosshair::onFrame() {
    const auto* control = player ? player->tryGetComponent<FirstPersonController>() : nullptr;
    const auto* gun = weapon ? weapon->tryGetComponent<WeaponScript>() : nullptr;
    m_shown = control && control->enabled() && gun && gun->isActiveAndEnabled();
    if (gun) {
        // m_seen holds back the first comparison, so hits counted before this component's first
        // look raise no mark. Heads are tested first: if both counts rise in one frame, only the
        // head mark shows.
        if (m_seen && gun->headHits() > m_head) hitMark(true);
        else if (m_seen && gun->bodyHits() > m_body) hitMark(false);
        m_body = gun->bodyHits();
        m_head = gun->headHits();
        m_seen = true;
    }
    m_markLeft = std::max(0.0f, m_markLeft - world().time().frameTime());

    if (auto* dot = gameObject().tryGetComponent<engine::Image>()) {
        engine::Color c = dotColor;
        if (!m_shown) c.a = 0;
        dot->setColor(c);
    }
    if (mark) {
        const float life = m_headMark ? headMarkTime : markTime;
        // Full for the first half of its life, then a straight fade: with a life of 0.18 s, 0.045
        // s left gives 0.5. The 0.01 floor keeps a zero time out of the division.
        const float a = m_shown && m_markLeft > 0 ? std::min(1.0f, 2 * m_markLeft / std::max(life, 0.01f)) : 0.0f;
        mark->setColor(m_headMark ? engine::Color{1, 0.2f, 0.15f, a} : engine::Color{1, 1, 1, a * 0.9f});
    }
}

void Crosshair::hitMark(bool head) {
    engine::trace::emit("hud.hitmark", head ? "head" : "body");
    m_headMark = head;
    m_markLeft = head ? headMarkTime : markTime;
    if (mark)
        if (auto* rt = mark->gameObject().tryGetComponent<engine::RectTransform>()) {
            // Taken before the first enlargement and then kept, or repeated head hits would each
            // grow the mark by another 1.35.
            if (m_markSize == engine::Vec2{0, 0}) m_markSize = rt->size();
            rt->setSize(m_markSize * (head ? 1.35f : 1.0f));
        }
    if (auto* au = gameObject().tryGetComponent<engine::AudioSource>()) {
        if (hitSound) au->playOneShot(hitSound, head ? 0.8f : 1.0f);
        if (head && headSound) au->playOneShot(headSound);
    }
}

} // namespace game
