#pragma once
// Game time of one world. Frame time and game time follow the time scale: at scale 0 frame time
// is 0, no physics step runs and no wait in seconds advances. A hold on the game (game_hold.h)
// stops them the same way for as long as it lasts, whatever the scale. Inside a physics step,
// deltaTime() is the physics step time.

#include <cstdint>

namespace engine {

class Time {
public:
    // Game time at the current frame, seconds (scaled).
    double time() const { return m_time; }
    // Length of the current frame in game seconds, or the physics step inside a physics step.
    float deltaTime() const { return m_inPhysicsStep ? m_physicsStep : m_deltaTime; }
    float frameTime() const { return m_deltaTime; }
    float unscaledDeltaTime() const { return m_unscaledDeltaTime; }
    double unscaledTime() const { return m_unscaledTime; }
    // Physics step time, seconds [Limit: > 0].
    float physicsStep() const { return m_physicsStep; }
    float timeScale() const { return m_timeScale; }
    // A hold stopped game time for this frame.
    bool held() const { return m_held; }
    std::uint64_t frameCount() const { return m_frameCount; }
    bool inPhysicsStep() const { return m_inPhysicsStep; }

    void setTimeScale(float scale);
    void setPhysicsStep(float seconds);

private:
    friend class World;
    double m_time = 0;
    double m_unscaledTime = 0;
    float m_deltaTime = 0;
    float m_unscaledDeltaTime = 0;
    float m_timeScale = 1;
    float m_physicsStep = 1.0f / 60.0f;
    double m_physicsAccumulator = 0;
    std::uint64_t m_frameCount = 0;
    bool m_inPhysicsStep = false;
    bool m_held = false;
};

} // namespace engine
