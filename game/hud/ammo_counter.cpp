/*
 * Polls the firearm each frame and mirrors its magazine and reload state in the HUD. The labels
 * are touched only when a shown value changes, while the bar is set every frame because it moves
 * throughout a reload. The reload clock is kept here, started by the weapon's `reloading` flag and
 * cleared when that drops.
 */
#include "game/hud/ammo_counter.h"

#include <algorithm>
#include <string>

#include "game/weapons/weapon_script.h"
#include "platform/core/game_object.h"
#include "platform/core/world.h"

namespace game {
namespace {

// Every write is a trace line: only a change is written.
void write(engine::Text& label, const std::string& text) {
    if (label.text() != text) label.setText(text);
}

constexpr engine::Color kNormal{0.92f, 0.9f, 0.86f, 1};
constexpr engine::Color kLow{1, 0.72f, 0.25f, 1};
constexpr engine::Color kEmpty{1, 0.22f, 0.16f, 1};
constexpr engine::Color kDim{0.92f, 0.9f, 0.86f, 0.35f};

} // namespace

void AmmoCounter::describe(engine::ClassBuilder<AmmoCounter>& c) {
    c.single();
    c.field("weapon", &AmmoCounter::weapon, engine::objectWith<WeaponScript>())
        .field("count", &AmmoCounter::count)
        .field("reserve", &AmmoCounter::reserve)
        .field("reloadBar", &AmmoCounter::reloadBar)
        .field("reloadTime", &AmmoCounter::reloadTime);
}
LAB_COMPONENT(AmmoCounter);

void AmmoCounter::onFrame() {
    const auto* gun = weapon ? weapon->tryGetComponent<WeaponScript>() : nullptr;
    const bool visible = gun && gun->isActiveAndEnabled();
    const int mag = gun ? gun->mag : 0;
    const bool reloading = gun && gun->reloading;

    if (reloading) {
        // The bar shows the reload's progress; it waits near full for the clip to load.
        m_reloadClock += world().time().frameTime();
        // At 1.2 s the bar is half full after 0.6 s and stops at 0.95 after 1.14 s. The floor of
        // 0.01 keeps a zero reloadTime from dividing by zero.
        m_reload = std::min(0.95f, m_reloadClock / std::max(reloadTime, 0.01f));
    } else {
        m_reloadClock = 0;
        m_reload = 0;
    }

    // m_first forces the first write, even when the state happens to equal the starting values.
    if (m_first || visible != m_visible || mag != m_shownMag || reloading != m_shownReloading) {
        if (count) {
            write(*count, visible ? std::to_string(std::max(mag, 0)) : "");
            // The order decides: reloading wins over empty, and empty over low. Low means a
            // quarter or less: of 30 rounds, 7 is low (28) and 8 is not (32).
            count->setColor(reloading ? kDim : mag <= 0 ? kEmpty : (gun && mag * 4 <= gun->magSize) ? kLow : kNormal);
        }
        if (reserve) write(*reserve, visible ? "/ \u221e" : "");
        m_visible = visible;
        m_shownMag = mag;
        m_shownReloading = reloading;
        m_first = false;
    }
    if (reloadBar) {
        if (auto* rt = reloadBar->gameObject().tryGetComponent<engine::RectTransform>()) rt->setAnchorMax({m_reload, rt->anchorMax().y});
        reloadBar->setColor({1, 0.78f, 0.3f, visible && reloading ? 0.9f : 0.0f});
    }
}

} // namespace game
