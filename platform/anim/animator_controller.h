#pragma once
// An animator controller: bool parameters, key-framed clips and, per layer, states and the
// transitions between them. Read once from content/animations/<name>.json and shared by every
// animator that names it (docs/animation.md has the format). Immutable once read, so the
// loading thread and the main thread can share it.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/value.h"
#include "platform/scene/load_error.h"

namespace engine {

struct JsonNode;

// One animated value: a property of the animator's object or of a descendant.
struct AnimatedProperty {
    enum class Kind { Position, Rotation, Scale };
    std::string path; // "" for the animator's own object, "Arm/Hand" for a descendant
    Kind kind = Kind::Position;
};

struct ClipTrack {
    int property = 0;          // index into AnimatorController::properties
    std::vector<float> times;  // seconds, ascending
    std::vector<Vec4> values;  // xyz for position and scale; quaternion (x, y, z, w) for rotation
};

struct ClipEvent {
    float time = 0;            // seconds into the clip
    std::string operation;     // called on the components of the animator's object...
    std::string target;        // ...or of this descendant of it ("Body/AttackVolume")
    Value argument;            // none, int, float or string
    int line = 0;
};

struct AnimationClip {
    std::string name;
    float length = 0;          // seconds
    bool loop = false;
    std::vector<ClipTrack> tracks;
    std::vector<ClipEvent> events; // by time
    int line = 0;
};

struct AnimatorState {
    std::string name;
    int clip = -1;             // -1: a state with no motion
    float speed = 1;           // multiplies the clip's rate [Limit: >= 0]
    int line = 0;
};

struct TransitionCondition {
    int parameter = 0;
    bool value = true;
};

struct AnimatorTransition {
    static constexpr int kAnyState = -1;
    int from = kAnyState;
    int to = 0;
    std::vector<TransitionCondition> conditions; // all must hold
    float duration = 0;        // seconds of cross-fade
    float offset = 0;          // normalised time the target starts at
    std::optional<float> exitTime; // normalised time of the source before which it cannot fire
};

struct AnimatorLayer {
    std::string name;
    float weight = 1;          // 0..1 at start; layer 0 always counts as 1
    int defaultState = 0;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    std::vector<int> properties; // every property a clip of this layer animates

    int findState(std::string_view name) const;
};

class AnimatorController {
public:
    std::string name;
    std::string file;
    std::vector<std::string> parameters;
    std::vector<bool> parameterDefaults;
    std::vector<AnimatedProperty> properties;
    std::vector<AnimationClip> clips;
    std::vector<AnimatorLayer> layers;

    int findParameter(std::string_view name) const;
    int findClip(std::string_view name) const;

    // Reads a controller; null (and every problem, with file and line) if it is malformed.
    static std::shared_ptr<const AnimatorController> parse(std::string name, std::string fileName,
                                                           std::string_view text, std::vector<LoadError>& errors);
};

// The value of a track at `time` seconds (clamped to its keys), interpolated linearly.
Vec4 sampleTrack(const ClipTrack& track, AnimatedProperty::Kind kind, float time);
// Blends two values of one property: lerp, or slerp for rotations.
Vec4 blendProperty(Vec4 from, Vec4 to, AnimatedProperty::Kind kind, float t);

} // namespace engine
