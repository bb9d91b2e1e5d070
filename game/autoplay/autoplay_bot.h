#pragma once
// AutoplayBot: a player bot that follows a route (route.h) through the chapter using only the
// on-screen controls: the joystick, the look area and the buttons, by the same input events a
// finger makes. It acts in unscaled time, as a person does, so it can also close a pause menu.
// Each step prints `autoplay.step`; a step that cannot finish in its time ends the run with
// `autoplay.failed` and exit code 3. Each `say` begins a section; after a respawn the bot starts
// that section again from its first step.

#include <memory>
#include <optional>
#include <string>

#include "platform/core/math.h"
#include "platform/core/ref.h"

#include "platform/core/system.h"
#include "game/autoplay/hands.h"
#include "game/autoplay/pilot.h"
#include "game/autoplay/route.h"

namespace autoplay {

class AutoplayBot : public engine::System {
public:
    explicit AutoplayBot(Route route);
    ~AutoplayBot() override;

    void input() override;

    bool finished() const { return m_next >= m_route.steps.size(); }
    bool failed() const { return m_failed; }
    std::size_t stepIndex() const { return m_next; }

    static constexpr int kFailureExitCode = 3;
    static constexpr int kMagazine = 8; // the pistol's, counted as a player counts shots

private:
    // True once the step is done.
    bool run(const Step& step, double elapsed);
    void beginStep(std::size_t index);
    // Once a frame: how far the body moved since the last frame; counts the frames it stands still.
    float watchBody();
    // Back to the `say` that began the section, as a player goes back over the ground.
    void restartSection();
    // Walks to the step's target; true once within its `distance` (flat metres).
    bool walk(const Step& step);
    // What a player does whatever the route says: close an advertisement, take the extra life
    // on the death menu (or, with no video after a while, restart and play the route again from
    // its start), shoot a mutant in sight. True while one of them has the hands.
    bool reflexes();
    bool fight();
    // Aims at the point and pulls the trigger at most once a firing window.
    void fireAt(const engine::Vec3& point, double now);
    // Looks at the target and taps the interact button; true once the finger has lifted.
    bool interactWith(engine::GameObject& target);
    void fail(const Step& step, const std::string& why);

    Route m_route;
    std::unique_ptr<Hands> m_hands;
    std::unique_ptr<Pilot> m_pilot;
    std::size_t m_next = 0;
    bool m_started = false;
    double m_stepStart = 0;
    bool m_failed = false;
    int m_shotsInMagazine = 0;
    double m_nextShot = 0;
    double m_reloadUntil = 0;
    double m_busySince = -1;      // a reflex holds the hands: the step's clock stands still
    std::string m_code;           // digits read off the whiteboard
    std::size_t m_codeEntered = 0;
    double m_nextKeyAt = 0;
    bool m_aimed = false;
    bool m_pressed = false;       // the interact button is down for this use
    std::size_t m_section = 0;    // the step of the last `say`
    bool m_watchRespawns = false; // between taking control and the next scene change
    std::optional<engine::Vec3> m_lastPosition;
    double m_deathMenuSince = -1; // unscaled time the death menu came up; -1 while it is not up
    bool m_restarting = false;    // Restart pressed on the death menu, the reload still to come
    int m_stillFrames = 0;        // frames the body has not moved
    engine::Ref<engine::GameObject> m_item; // pickUp: the item found when the step began
};

} // namespace autoplay
