#pragma once
// AnimationSystem: updates every enabled Animator once a frame, in the animation phase (after
// the frame hooks, the routines and the navigation agents), with the frame's game time.
// installAnimation also gives scene loads the controller library and a build step that checks
// every animator's clip events against the operations of its object's components.

#include <memory>
#include <vector>

#include "platform/core/system.h"
#include "platform/scene/load_error.h"

namespace engine {

class Animator;
class AnimationLibrary;
class GameObject;
class SceneManager;
struct BuiltScene;

class AnimationSystem : public System {
public:
    explicit AnimationSystem(std::shared_ptr<AnimationLibrary> library);
    ~AnimationSystem() override;

    AnimationLibrary& library() const { return *m_library; }
    void animate(float frameTime) override;

private:
    friend class Animator;
    void add(Animator& animator);
    void remove(Animator& animator);

    std::shared_ptr<AnimationLibrary> m_library;
    std::vector<Animator*> m_animators; // null where one left during an update
    bool m_holes = false;
};

// Problems of the animators on `object`: clip events that call an operation no component of
// the object has (or with an argument it cannot take), and clips that animate a child the
// object does not have. Reported at the scene data that set the animator's controller.
void checkAnimators(const GameObject& object, std::vector<LoadError>& errors);
// The same for every object of a freshly built scene and of the templates its fields name.
void checkAnimators(const BuiltScene& scene, std::vector<LoadError>& errors);

void installAnimation(World& world, SceneManager& scenes);

} // namespace engine
