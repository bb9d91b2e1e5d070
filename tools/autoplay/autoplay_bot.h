#pragma once
// AutoplayBot: a player bot that follows a route (route.h) through the chapter using only the
// on-screen controls: the joystick, the look area and the buttons, by the same input events a
// finger makes. It acts in unscaled time, as a person does, so it can also close a pause menu.
// Each step prints `autoplay.step`; a step that cannot finish in its time ends the run with
// `autoplay.failed` and exit code 3.

#include <memory>
#include <vector>

#include "platform/core/math.h"

#include "platform/core/system.h"
#include "tools/autoplay/hands.h"
#include "tools/autoplay/route.h"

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

private:
    // True once the step is done.
    bool run(const Step& step, double elapsed);
    // Walks towards the target along the navmesh; true once within `distance` (flat metres).
    bool walk(const Step& step);
    // Turns the view onto the target; true once it is within a few degrees.
    bool aim(const engine::Vec3& target);
    void fail(const Step& step, const std::string& why);

    Route m_route;
    std::unique_ptr<Hands> m_hands;
    std::size_t m_next = 0;
    bool m_started = false;
    double m_stepStart = 0;
    bool m_failed = false;
    std::vector<engine::Vec3> m_path;
    double m_pathTime = -1;
    bool m_aimed = false;
};

} // namespace autoplay
