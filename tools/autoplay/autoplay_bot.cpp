/*
 * Plays a list of steps against the running world, one at a time. A call to input first updates
 * the hands, then announces the current step if it is new, sits out its pause and tries it through
 * run, which answers true once the step is done. The step is tried again on later frames until it
 * succeeds or its time is up. Finishing the route or failing lets go of everything held; a failure
 * also quits with its own exit code.
 */
#include "tools/autoplay/autoplay_bot.h"

#include "platform/app/application.h"
#include "platform/core/log.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/ui_system.h"

namespace autoplay {

AutoplayBot::AutoplayBot(Route route) : m_route(std::move(route)) {}

AutoplayBot::~AutoplayBot() = default;

void AutoplayBot::input() {
    if (!m_hands) m_hands = std::make_unique<Hands>(world());
    const double now = world().time().unscaledTime();
    // Stands before the early return, so the hands are still updated after the route has ended or
    // failed.
    m_hands->update(now);
    if (finished() || m_failed) return;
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
    // The timeout counts from the end of the pause: with after 1 and timeout 60, a step is tried
    // from 1 s and fails past 61 s. Success is looked at first.
    if (run(step, elapsed - step.after)) {
        ++m_next;
        m_started = false;
        if (finished()) {
            m_hands->releaseAll();
            engine::trace::emit("autoplay.done");
        }
    } else if (elapsed - step.after > step.timeout) {
        fail(step, "did not finish in " + engine::log::concat(step.timeout) + " s");
    }
}

bool AutoplayBot::run(const Step& step, double elapsed) {
    engine::World& w = world();
    // Subject to the timeout as well, so seconds has to stay within it.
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
    if (step.kind == "quit") {
        engine::app::quit();
        return true;
    }
    fail(step, "the bot cannot do \"" + step.kind + "\"");
    return false;
}

void AutoplayBot::fail(const Step& step, const std::string& why) {
    m_failed = true;
    m_hands->releaseAll();
    engine::log::error("autoplay: ", m_route.file, ":", step.line, ": step ", m_next + 1, " (", step.kind, ") ", why);
    engine::trace::emit("autoplay.failed", engine::log::concat(m_next + 1, " ", step.kind));
    engine::app::quit(kFailureExitCode);
}

} // namespace autoplay
