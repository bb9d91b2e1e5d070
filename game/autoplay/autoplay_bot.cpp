#include "game/autoplay/autoplay_bot.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/autoplay/body.h"
#include "game/shared_names.h"
#include "platform/ads/ad_placeholder.h"
#include "platform/core/log.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"
#include "platform/physics/physics_query.h"
#include "platform/render/text_mesh.h"
#include "platform/scene/scene_manager.h"
#include "platform/services/application.h"
#include "platform/ui/ui_system.h"

namespace autoplay {

namespace {
// Watching the body.
constexpr float kRespawnJump = 3;      // metres in one frame: no walk or fall covers that
constexpr float kStillMetres = 0.002f;
constexpr int kStillBeforeUse = 6;     // frames standing still before using something
// Using things and fighting.
constexpr float kAimedDegrees = 3;     // at a mutant: about a head's width at 4 m
constexpr float kUseDegrees = 1;       // at something to use: a panel's keys sit 13 cm apart
constexpr float kUseReach = 1.9f;      // metres (flat) to use something; the ray reaches 2.2
constexpr float kThreatRange = 14;     // metres: a mutant nearer than this gets shot at
constexpr float kBackOffRange = 3.5f;  // metres: nearer than this, step back while shooting
constexpr double kTriggerPause = 0.22; // seconds between pulls: one shot per firing window
constexpr double kReloadSeconds = 2.5;
// On the death menu: how long to wait for the extra life's video before starting over.
constexpr double kVideoPatience = 20;
} // namespace

AutoplayBot::AutoplayBot(Route route) : m_route(std::move(route)) {}

AutoplayBot::~AutoplayBot() = default;

void AutoplayBot::input() {
    if (!m_hands) {
        m_hands = std::make_unique<Hands>(world());
        m_pilot = std::make_unique<Pilot>(world(), *m_hands);
    }
    const double now = world().time().unscaledTime();
    m_hands->update(now);
    if (finished() || m_failed) return;
    if (now > m_route.deadline()) {
        // Something the bot keeps answering (a dead button, an endless fight) holds the run.
        return fail(m_route.steps[m_next], "the route did not end within " + engine::log::concat(m_route.deadline()) +
                                               " s (" + engine::log::concat(Route::kDeadlineFactor) +
                                               " times its expected length); the run stops here");
    }
    // The body put back at a respawn point.
    if (watchBody() > kRespawnJump && m_watchRespawns) restartSection();
    if (reflexes()) {
        if (m_busySince < 0) m_busySince = now;
        return;
    }
    if (m_busySince >= 0) {
        m_stepStart += now - m_busySince; // the time spent fighting does not count against the step
        m_busySince = -1;
        m_pilot->reset();
        m_aimed = false; // the fight turned the view away
    }
    const Step& step = m_route.steps[m_next];
    if (!m_started) {
        m_started = true;
        m_stepStart = now;
        const std::string what = !step.widget.empty() ? step.widget
                                 : !step.target.empty() ? step.target
                                 : !step.scene.empty()  ? step.scene
                                                        : step.text;
        engine::trace::emit("autoplay.step", engine::log::concat(m_next + 1, " ", step.kind, what.empty() ? "" : " ", what));
    }
    const double elapsed = now - m_stepStart;
    if (elapsed < step.after) return;
    if (run(step, elapsed - step.after)) {
        if (step.kind == "say") m_section = m_next;
        if (step.kind == "waitForControl") m_watchRespawns = true;
        beginStep(m_next + 1);
        if (finished()) {
            m_hands->releaseAll();
            engine::trace::emit("autoplay.done");
        }
    } else if (elapsed - step.after > step.timeout) {
        fail(step, "did not finish in " + engine::log::concat(step.timeout) + " s");
    }
}

void AutoplayBot::beginStep(std::size_t index) {
    m_next = index;
    // Waiting for a scene means a change of scene is coming, and with it a jump of the body.
    if (!finished() && m_route.steps[m_next].kind == "waitForScene") m_watchRespawns = false;
    m_started = false;
    m_pilot->reset();
    m_aimed = false;
    m_item = nullptr;
    m_pressed = false;
    m_hands->steer({0, 0});
    m_hands->releaseLook();
}

float AutoplayBot::watchBody() {
    const auto body = viewBody(world());
    if (!body) return 0;
    const float moved = m_lastPosition ? glm::distance(*m_lastPosition, body->position) : 0;
    m_lastPosition = body->position;
    m_stillFrames = moved < kStillMetres ? m_stillFrames + 1 : 0;
    return moved;
}

void AutoplayBot::restartSection() {
    engine::trace::emit("autoplay.respawned", engine::log::concat(m_section + 1));
    m_busySince = -1;
    beginStep(m_section);
}

bool AutoplayBot::run(const Step& step, double elapsed) {
    engine::World& w = world();
    if (step.kind == "wait") return elapsed >= step.seconds;
    if (step.kind == "say") {
        engine::trace::emit("autoplay.say", engine::trace::quoted(step.text));
        return true;
    }
    if (step.kind == "tap") return m_hands->tap(step.widget);
    if (step.kind == "waitForWidget") {
        engine::UiSystem* ui = engine::UiSystem::find(w);
        return ui && ui->widgetCentre(step.widget).has_value();
    }
    if (step.kind == "waitForScene") return engine::SceneManager::of(w).isLoaded(step.scene);
    if (step.kind == "waitForControl") return inControl(w);
    if (step.kind == "walkTo") return walk(step);
    if (step.kind == "pickUp") {
        // Only pickups (tagged "Item") count: the code panel's keys share their names with keys.
        if (!m_item.isSet()) {
            for (engine::GameObject* item : w.findAllWithTag(game::names::kItemTag))
                if (item->name() == step.target) m_item = item;
            if (!m_item) {
                // Taken on the way to an earlier one; the chapter's end shows whether all were.
                engine::trace::emit("autoplay.gone", step.target);
                return true;
            }
        }
        if (!m_item) return true;
        // Items sit on tables out of reach of the body's centre: the walk ends when it is taken.
        m_pilot->walkTowards(m_item->transform().position(), 0);
        return false;
    }
    if (step.kind == "lookAt") {
        engine::GameObject* target = findObject(w, step.target);
        return target && m_pilot->aim(target->transform().position(), kUseDegrees);
    }
    if (step.kind == "interact") {
        engine::GameObject* target = findObject(w, step.target);
        return target && interactWith(*target);
    }
    if (step.kind == "shoot") {
        engine::GameObject* target = findObject(w, step.target);
        if (!target) return true; // gone: shot
        fireAt(target->transform().position() + engine::Vec3(0, 0.4f, 0), w.time().unscaledTime());
        return false;
    }
    if (step.kind == "readCode") {
        engine::GameObject* board = findObject(w, step.target);
        const auto* text = board ? board->tryGetComponent<engine::TextMesh>() : nullptr;
        if (!text || !m_pilot->aim(board->transform().position(), kAimedDegrees)) return false;
        m_code.clear();
        for (char c : text->text())
            if (c >= '0' && c <= '9') m_code += c;
        m_codeEntered = 0;
        engine::trace::emit("autoplay.read", m_code);
        return !m_code.empty();
    }
    if (step.kind == "enterCode") {
        if (m_code.empty()) {
            fail(step, "no code was read before");
            return false;
        }
        const double now = w.time().unscaledTime();
        if (m_codeEntered >= m_code.size()) return now >= m_nextKeyAt;
        if (now < m_nextKeyAt) return false;
        engine::GameObject* key = findObject(w, step.target + "/Key" + m_code[m_codeEntered]);
        if (!key || !interactWith(*key)) return false;
        ++m_codeEntered;
        m_aimed = false;
        m_pressed = false;
        m_nextKeyAt = now + 0.6;
        return false;
    }
    if (step.kind == "waitForObject") return findObject(w, step.target) != nullptr;
    if (step.kind == "waitUntilGone") return findObject(w, step.target) == nullptr;
    if (step.kind == "quit") {
        engine::app::quit();
        return true;
    }
    fail(step, "the bot cannot do \"" + step.kind + "\"");
    return false;
}

bool AutoplayBot::walk(const Step& step) {
    engine::GameObject* target = findObject(world(), step.target);
    return target && m_pilot->walkTowards(target->transform().position(), step.distance);
}

bool AutoplayBot::interactWith(engine::GameObject& target) {
    // Within reach first: a fight on the way may have driven the body back.
    if (!m_pressed) {
        const auto body = viewBody(world());
        if (!body) return false;
        engine::Vec3 away = target.transform().position() - body->position;
        away.y = 0;
        if (glm::length(away) > kUseReach) {
            m_aimed = false;
            m_pilot->walkTowards(target.transform().position(), kUseReach * 0.8f);
            return false;
        }
    }
    // Stand still first: the ray is the view's, and a body still sliding carries it off a lever.
    m_hands->steer({0, 0});
    // The button acts when the finger lifts: hold still until then.
    if (m_pressed) return !m_hands->tapping();
    if (m_stillFrames < kStillBeforeUse) return false;
    if (!m_aimed && !m_pilot->aim(target.transform().position(), kUseDegrees)) return false;
    m_aimed = true;
    m_hands->releaseLook();
    m_pressed = m_hands->tap(game::names::kInteractButton);
    return false;
}

void AutoplayBot::fireAt(const engine::Vec3& point, double now) {
    m_hands->steer({0, 0});
    if (!m_pilot->aim(point, kAimedDegrees) || now < m_nextShot || now < m_reloadUntil) return;
    if (m_shotsInMagazine >= kMagazine) {
        if (m_hands->tap(game::names::kReloadButton)) {
            m_shotsInMagazine = 0;
            m_reloadUntil = now + kReloadSeconds;
        }
        return;
    }
    if (m_hands->tap(game::names::kFireButton, 0.05f)) {
        ++m_shotsInMagazine;
        m_nextShot = now + kTriggerPause;
    }
}

bool AutoplayBot::reflexes() {
    engine::World& w = world();
    engine::UiSystem* ui = engine::UiSystem::find(w);
    if (!ui) return false;
    if (w.findByName(engine::kAdOverlayName)) {
        m_hands->steer({0, 0});
        m_hands->releaseLook();
        if (ui->widgetCentre(engine::kAdCloseWidget)) m_hands->tap(engine::kAdCloseWidget);
        return true;
    }
    // The pause menu (or its settings) covers the controls: a finger put down now would land on
    // the menu and drive nothing after the resume. Hands off until it closes.
    if (ui->widgetCentre(game::names::kResumeButton) || ui->widgetCentre(game::names::kSettingsBack)) {
        m_hands->steer({0, 0});
        m_hands->releaseLook();
        return true;
    }
    if (ui->widgetCentre(game::names::kExtraLifeButton)) {
        const double now = w.time().unscaledTime();
        if (m_deathMenuSince < 0) m_deathMenuSince = now;
        m_hands->steer({0, 0});
        m_hands->releaseLook();
        // No video came: a player gives up on the extra life and starts the chapter again.
        if (now - m_deathMenuSince < kVideoPatience)
            m_hands->tap(game::names::kExtraLifeButton);
        else if (!m_restarting && m_hands->tap(game::names::kRestartButton)) {
            m_restarting = true;
            engine::trace::emit("autoplay.restart", engine::log::concat(now - m_deathMenuSince));
        }
        return true;
    }
    m_deathMenuSince = -1;
    if (m_restarting) {
        // The menu went with the restart: the run begins again at the title, and so does the route.
        m_restarting = false;
        m_watchRespawns = false;
        m_lastPosition.reset();
        m_section = 0;
        m_busySince = -1;
        beginStep(0);
        return true;
    }
    return inControl(w) && fight();
}


bool AutoplayBot::fight() {
    engine::World& w = world();
    const auto body = viewBody(w);
    if (!body) return false;
    const double now = w.time().unscaledTime();
    // The nearest mutant the eye can see.
    engine::GameObject* foe = nullptr;
    float nearest = kThreatRange;
    engine::Vec3 aimPoint{0};
    for (engine::GameObject* m : w.findAllWithTag(game::names::kMutantTag)) {
        // The head when it shows (15 more a hit), else the chest.
        std::vector<engine::Vec3> points;
        if (const engine::Transform* head = m->transform().find(game::names::kHead)) points.push_back(head->position());
        points.push_back(m->transform().position() + engine::Vec3(0, 1.0f, 0));
        for (const engine::Vec3& point : points) {
            const float d = glm::length(point - body->eye);
            if (d >= nearest) break;
            auto hit = engine::physics::raycast(body->eye, point - body->eye, d + 1);
            if (!hit || !hit->object) continue;
            const engine::GameObject* o = hit->object;
            while (o && o->tag() != game::names::kMutantTag && o->transform().parent()) o = &o->transform().parent()->gameObject();
            if (o != m) continue;
            foe = m;
            nearest = d;
            aimPoint = point;
            break;
        }
    }
    if (!foe) return false;
    fireAt(aimPoint, now);
    // Give ground to one that is close, as a player backs off while shooting.
    if (nearest < kBackOffRange) m_hands->steer({0, -1});
    return true;
}

void AutoplayBot::fail(const Step& step, const std::string& why) {
    m_failed = true;
    m_hands->releaseAll();
    std::string where;
    if (const auto body = viewBody(world()))
        where = engine::log::concat(" (the player at ", body->position.x, ", ", body->position.y, ", ", body->position.z, ")");
    engine::log::error("autoplay: ", m_route.file, ":", step.line, ": step ", m_next + 1, " (", step.kind, ") ", why, where);
    engine::trace::emit("autoplay.failed", engine::log::concat(m_next + 1, " ", step.kind));
    engine::app::quit(kFailureExitCode);
}

} // namespace autoplay


