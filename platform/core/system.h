#pragma once
// A world system: an engine service that takes part in the frame (physics, animation, audio,
// rendering, scene loading). Systems run in the order they were added, phase by phase:
//   input -> physics steps (component hooks, then physicsStep, then afterPhysicsStep)
//   -> frame hooks -> routines -> animate -> audio -> render -> end of frame.

#include <cstdint>

namespace engine {

class World;
class GameObject;
class Scene;

class System {
public:
    virtual ~System() = default;

    virtual void input() {}
    virtual void physicsStep(float /*step*/) {}
    // Trigger entries and controller hits are delivered here, after the world stepped.
    virtual void afterPhysicsStep() {}
    virtual void animate(float /*frameTime*/) {}
    virtual void audio(float /*frameTime*/) {}
    virtual void render() {}
    // After removals: scene activations and other end-of-frame work.
    virtual void endOfFrame() {}
    // A scene's objects are about to be removed (before their components' onDestroy).
    virtual void sceneUnloading(Scene& /*scene*/) {}

protected:
    World& world() const { return *m_world; }

private:
    friend class World;
    World* m_world = nullptr;
};

} // namespace engine
