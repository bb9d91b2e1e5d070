#pragma once
// Animator: plays an animator controller on its object and the object's children. Bool
// parameters drive the transitions between states; the game can also cross-fade or jump to a
// state by name. Each layer runs its own states; layers above the first blend over it by
// their weight. Clip events call a named operation on the components of this object.
//
// The animation system updates every enabled animator once a frame with the frame's game
// time (time scale 0 freezes them). Unknown parameters and states are logged once each.

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/anim/animation_library.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace engine {

template <class T>
class ClassBuilder;
class AnimationSystem;

class Animator : public Component {
public:
    const AnimatorController* controller() const { return m_controller.controller.get(); }
    const AnimatorControllerRef& controllerRef() const { return m_controller; }
    // Replaces the controller; the animator starts again from its default states.
    void setController(AnimatorControllerRef controller);

    // False (and a log line, once per name) for a parameter the controller does not have.
    bool setBool(std::string_view parameter, bool value);
    bool getBool(std::string_view parameter) const;

    // Blends from the current pose into `state` over `normalisedDuration` times the length of
    // the current state, starting the state at `normalisedTimeOffset` of its length.
    void crossFade(std::string_view state, float normalisedDuration, int layer = 0, float normalisedTimeOffset = 0);
    // Switches to `state` at once.
    void play(std::string_view state, int layer = 0, float normalisedTime = 0);

    int layerCount() const;
    int layerIndex(std::string_view name) const;
    // 0..1; layer 0 always counts as 1.
    void setLayerWeight(int layer, float weight);
    float layerWeight(int layer) const;

    // The state playing on `layer` ("" without a controller); during a cross-fade, the one
    // being left, and nextState the one being entered.
    std::string_view currentState(int layer = 0) const;
    std::string_view nextState(int layer = 0) const;
    bool isInTransition(int layer = 0) const;
    // Time into the current state as a fraction of its length (1.5: halfway through a second
    // pass of a looping clip).
    float normalisedTime(int layer = 0) const;

    float speed() const { return m_speed; }
    void setSpeed(float speed) { m_speed = speed; }

    // Plays the clips mirrored left for right in each animated transform's parent space (x
    // positions and turns about y and z change sign): a clip made for one hand, played for the
    // other. Values the clips do not animate stay as they are.
    bool mirrored() const { return m_mirrored; }
    void setMirrored(bool mirrored) { m_mirrored = mirrored; }

    // One step of `seconds` of game time: transitions, clips, pose, then clip events.
    void update(float seconds);

    void onEnable() override;
    void onDisable() override;

    static void describe(ClassBuilder<Animator>& c);

private:
    struct Playing {
        int state = -1;
        double time = 0;   // seconds into the state (grows past the clip's length)
        bool fresh = true; // not advanced yet: an event at its start time is still due
    };
    struct Layer {
        Playing current;
        Playing next;
        bool fading = false;
        bool frozen = false;     // `current` is a pose caught mid-fade, not a running state
        float fadeElapsed = 0;   // seconds
        float fadeDuration = 0;  // seconds
        float weight = 1;
        std::vector<Vec4> frozenPose; // by property index
    };
    struct DueEvent {
        const ClipEvent* event;
        double at;
    };

    bool ready();
    void bind();
    bool validLayer(int layer, const char* what) const;
    int stateOf(std::string_view state, int layer) const;
    float stateLength(int layer, int state) const;
    void start(int layer, int state, float fadeSeconds, float normalisedOffset);
    void checkTransitions(int layer);
    void advance(Playing& playing, int layer, double seconds, bool collect);
    void sampleState(const Playing& playing, int layer, std::vector<Vec4>& pose) const;
    void layerPose(int layer, std::vector<Vec4>& pose) const;
    void applyPose();
    void fire(const std::vector<DueEvent>& due);
    void reportOnce(const std::string& key, const std::string& message) const;

    AnimatorControllerRef m_controller;
    float m_speed = 1; // multiplies game time [Limit: >= 0]
    bool m_mirrored = false;

    bool m_ready = false;
    std::vector<bool> m_parameters;
    std::vector<Layer> m_layers;
    std::vector<Ref<Transform>> m_targets; // by property index; unset when the path is missing
    std::vector<Vec4> m_defaults;          // each property's value before the animator ran
    std::vector<Vec4> m_pose;
    std::vector<Vec4> m_written;
    std::vector<Vec4> m_scratch;
    mutable std::vector<Vec4> m_entering; // the state a fade enters, while the pose is computed
    std::vector<DueEvent> m_due;
    std::vector<DueEvent> m_firing;
    AnimationSystem* m_system = nullptr;
    mutable std::unordered_set<std::string> m_reported;
};

} // namespace engine
