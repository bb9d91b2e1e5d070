#include "platform/anim/animator.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/animation_system.h"
#include "platform/core/class_info.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/scene/component_class.h"

namespace engine {

namespace {
constexpr int kMaxPassesPerStep = 64; // a looping clip's events fire at most this often per frame
using Kind = AnimatedProperty::Kind;

Vec4 valueOf(const Transform& t, Kind kind) {
    switch (kind) {
    case Kind::Position: return Vec4(t.localPosition(), 0);
    case Kind::Scale: return Vec4(t.localScale(), 0);
    case Kind::Rotation: {
        const Quat q = t.localRotation();
        return {q.x, q.y, q.z, q.w};
    }
    }
    return {};
}

// The reflection x -> -x: a position flips its x; a turn keeps its part about x and reverses
// those about y and z.
Vec4 mirroredValue(Vec4 v, Kind kind) {
    switch (kind) {
    case Kind::Position: v.x = -v.x; break;
    case Kind::Rotation:
        v.y = -v.y;
        v.z = -v.z;
        break;
    case Kind::Scale: break;
    }
    return v;
}
} // namespace

void Animator::describe(ClassBuilder<Animator>& c) {
    c.single();
    c.field("controller", &Animator::m_controller).field("speed", &Animator::m_speed);
}
LAB_COMPONENT(Animator);

// Dropping m_ready makes the next ready() rebuild everything: parameters return to their defaults,
// layers to their default states, and the transforms' values at that moment become the new rest
// pose. Errors already logged may be logged again for the new controller.
void Animator::setController(AnimatorControllerRef controller) {
    m_controller = std::move(controller);
    m_ready = false;
    m_reported.clear();
}

void Animator::reportOnce(const std::string& key, const std::string& message) const {
    if (!m_reported.insert(key).second) return;
    log::error(gameObject().path(), ": Animator: ", message);
}

bool Animator::ready() {
    if (m_ready) return true;
    const AnimatorController* c = controller();
    if (!c) return false;
    m_parameters = c->parameterDefaults;
    m_layers.assign(c->layers.size(), Layer{});
    for (std::size_t i = 0; i < m_layers.size(); ++i) {
        m_layers[i].weight = c->layers[i].weight;
        m_layers[i].current = Playing{c->layers[i].defaultState, 0, true};
    }
    bind();
    m_ready = true;
    return true;
}

// The values found on the transforms now serve as defaults for properties a state does not
// animate. A missing child leaves an empty target, which applyPose skips, and the other properties
// still play.
void Animator::bind() {
    const AnimatorController& c = *controller();
    m_targets.assign(c.properties.size(), Ref<Transform>());
    m_defaults.assign(c.properties.size(), Vec4(0));
    for (std::size_t p = 0; p < c.properties.size(); ++p) {
        const AnimatedProperty& prop = c.properties[p];
        Transform* t = prop.path.empty() ? &transform() : transform().find(prop.path);
        if (!t) {
            reportOnce("path:" + prop.path, "the controller \"" + c.name + "\" animates \"" + prop.path +
                                                "\", which this object does not have");
            continue;
        }
        m_targets[p] = Ref<Transform>(*t);
        m_defaults[p] = valueOf(*t, prop.kind);
    }
    m_pose = m_defaults;
    m_written = m_defaults;
    m_scratch = m_defaults;
}

bool Animator::setBool(std::string_view parameter, bool value) {
    if (!ready()) {
        reportOnce("nocontroller", "no controller to set \"" + std::string(parameter) + "\" on");
        return false;
    }
    const int p = controller()->findParameter(parameter);
    if (p < 0) {
        reportOnce("param:" + std::string(parameter), "the controller \"" + controller()->name +
                                                          "\" has no parameter \"" + std::string(parameter) + "\"");
        return false;
    }
    // Read by the next update's transitions; it keeps this value until set again, as taking a
    // transition does not reset it.
    m_parameters[std::size_t(p)] = value;
    return true;
}

bool Animator::getBool(std::string_view parameter) const {
    const AnimatorController* c = controller();
    const int p = c ? c->findParameter(parameter) : -1;
    if (p < 0) {
        reportOnce("param:" + std::string(parameter),
                   "no parameter \"" + std::string(parameter) + "\"" + (c ? " in the controller \"" + c->name + "\"" : ""));
        return false;
    }
    return m_ready ? bool(m_parameters[std::size_t(p)]) : bool(c->parameterDefaults[std::size_t(p)]);
}

bool Animator::validLayer(int layer, const char* what) const {
    if (layer >= 0 && layer < int(m_layers.size())) return true;
    reportOnce(std::string("layer:") + what + std::to_string(layer),
               std::string(what) + ": there is no layer " + std::to_string(layer));
    return false;
}

int Animator::stateOf(std::string_view state, int layer) const {
    const int s = controller()->layers[std::size_t(layer)].findState(state);
    if (s < 0)
        reportOnce("state:" + std::to_string(layer) + ":" + std::string(state),
                   "no state \"" + std::string(state) + "\" in layer " + std::to_string(layer) + " of the controller \"" +
                       controller()->name + "\"");
    return s;
}

// Seconds the state takes at its own speed: a 2 s clip at speed 0.5 lasts 4 s. It is 0 for no
// state, no clip, or a speed of 0 or less.
float Animator::stateLength(int layer, int state) const {
    if (state < 0) return 0;
    const AnimatorState& s = controller()->layers[std::size_t(layer)].states[std::size_t(state)];
    if (s.clip < 0 || s.speed <= 0) return 0;
    return controller()->clips[std::size_t(s.clip)].length / s.speed;
}

void Animator::crossFade(std::string_view state, float normalisedDuration, int layer, float normalisedTimeOffset) {
    if (!ready()) return reportOnce("nocontroller", "no controller to cross-fade to \"" + std::string(state) + "\"");
    if (!validLayer(layer, "crossFade")) return;
    const int s = stateOf(state, layer);
    if (s < 0) return;
    const Layer& l = m_layers[std::size_t(layer)];
    // The duration is a share of the state being left: 0.25 of a 2 s state fades for 0.5 s. During
    // a fade that is the incoming state, since start() makes it the current one. If it has no
    // length the target's is used, and if that is 0 too, start() cuts at once.
    float base = stateLength(layer, l.fading ? l.next.state : l.current.state);
    if (base <= 0) base = stateLength(layer, s);
    start(layer, s, std::max(0.0f, normalisedDuration) * base, normalisedTimeOffset);
}

void Animator::play(std::string_view state, int layer, float normalisedTime) {
    if (!ready()) return reportOnce("nocontroller", "no controller to play \"" + std::string(state) + "\"");
    if (!validLayer(layer, "play")) return;
    const int s = stateOf(state, layer);
    if (s >= 0) start(layer, s, 0, normalisedTime);
}

void Animator::start(int layer, int state, float fadeSeconds, float normalisedOffset) {
    Layer& l = m_layers[std::size_t(layer)];
    const AnimatorState& target = controller()->layers[std::size_t(layer)].states[std::size_t(state)];
    const float clipLength = target.clip >= 0 ? controller()->clips[std::size_t(target.clip)].length : 0.0f;
    // The offset is a share of the clip's length, whatever the state's speed: 0.5 of a 2 s clip
    // starts at 1 s. Being fresh, the state also fires an event lying exactly there.
    const Playing entering{state, double(normalisedOffset) * clipLength, true};
    if (fadeSeconds <= 0) {
        l.current = entering;
        l.fading = false;
        l.frozen = false;
        return;
    }
    if (l.fading) {
        // Interrupted mid-fade: the new fade starts from the blended pose as it stands.
        m_scratch = m_defaults;
        // Has to come before current and next change, as it blends those two. From here the copied
        // pose stands in for the outgoing state, whose clip time update() no longer moves, while
        // currentState() names the state whose fade-in was interrupted.
        layerPose(layer, m_scratch);
        l.frozenPose = m_scratch;
        l.current = l.next;
        l.frozen = true;
    }
    l.next = entering;
    l.fading = true;
    l.fadeElapsed = 0;
    l.fadeDuration = fadeSeconds;
}

int Animator::layerCount() const { return controller() ? int(controller()->layers.size()) : 0; }

int Animator::layerIndex(std::string_view name) const {
    const AnimatorController* c = controller();
    if (c)
        for (std::size_t i = 0; i < c->layers.size(); ++i)
            if (c->layers[i].name == name) return int(i);
    return -1;
}

void Animator::setLayerWeight(int layer, float weight) {
    if (!ready() || !validLayer(layer, "setLayerWeight")) return;
    // Layer 0 may store a weight, but applyPose and layerWeight treat it as 1.
    m_layers[std::size_t(layer)].weight = std::clamp(weight, 0.0f, 1.0f);
}

float Animator::layerWeight(int layer) const {
    if (layer < 0 || layer >= int(m_layers.size())) return 0;
    return layer == 0 ? 1.0f : m_layers[std::size_t(layer)].weight;
}

// Names the outgoing state while a fade runs. The view points into the controller's data and must
// not outlive it.
std::string_view Animator::currentState(int layer) const {
    if (!m_ready || layer < 0 || layer >= int(m_layers.size())) return {};
    const int s = m_layers[std::size_t(layer)].current.state;
    return s < 0 ? std::string_view() : std::string_view(controller()->layers[std::size_t(layer)].states[std::size_t(s)].name);
}

std::string_view Animator::nextState(int layer) const {
    if (!isInTransition(layer)) return {};
    const int s = m_layers[std::size_t(layer)].next.state;
    return controller()->layers[std::size_t(layer)].states[std::size_t(s)].name;
}

bool Animator::isInTransition(int layer) const {
    return m_ready && layer >= 0 && layer < int(m_layers.size()) && m_layers[std::size_t(layer)].fading;
}

float Animator::normalisedTime(int layer) const {
    if (!m_ready || layer < 0 || layer >= int(m_layers.size())) return 0;
    const Playing& p = m_layers[std::size_t(layer)].current;
    const int s = p.state;
    if (s < 0) return 0;
    const AnimatorState& state = controller()->layers[std::size_t(layer)].states[std::size_t(s)];
    const float length = state.clip >= 0 ? controller()->clips[std::size_t(state.clip)].length : 0.0f;
    // Not wrapped: 5 s into a looping 2 s clip gives 2.5. A state without length counts as
    // finished, at 1, so an exit time of up to 1 holds at once.
    return length > 0 ? float(p.time / length) : 1.0f;
}

void Animator::checkTransitions(int layer) {
    Layer& l = m_layers[std::size_t(layer)];
    if (l.fading) return; // a running fade finishes before the next one is chosen
    const AnimatorLayer& data = controller()->layers[std::size_t(layer)];
    // Transitions from any state come first, as they usually stand for interruptions.
    for (int pass = 0; pass < 2; ++pass)
        for (const AnimatorTransition& t : data.transitions) {
            const bool fromAny = t.from == AnimatorTransition::kAnyState;
            if (fromAny != (pass == 0)) continue;
            // An any-state transition into the current state is skipped, or it would restart that
            // state again and again while its conditions hold.
            if (fromAny ? t.to == l.current.state : t.from != l.current.state) continue;
            bool holds = true;
            for (const TransitionCondition& c : t.conditions)
                holds = holds && m_parameters[std::size_t(c.parameter)] == c.value;
            if (holds && t.exitTime) holds = normalisedTime(layer) >= *t.exitTime;
            if (!holds) continue;
            // The duration goes in as seconds, unlike the share of a state that crossFade takes;
            // the offset is a share in both.
            start(layer, t.to, t.duration, t.offset);
            return;
        }
}

void Animator::advance(Playing& playing, int layer, double seconds, bool collect) {
    // A step of no time leaves the state fresh, so an event at its start still fires once time
    // moves.
    if (playing.state < 0 || seconds <= 0) return;
    const AnimatorState& state = controller()->layers[std::size_t(layer)].states[std::size_t(playing.state)];
    const double from = playing.time;
    const double to = from + seconds * state.speed;
    // Steps cover (from, to], so an event on the border of two steps fires once; only the first
    // step after entering includes its start.
    const bool inclusive = playing.fresh;
    playing.time = to;
    playing.fresh = false;
    if (!collect || state.clip < 0) return;
    const AnimationClip& clip = controller()->clips[std::size_t(state.clip)];
    const double length = clip.length;
    for (const ClipEvent& e : clip.events) {
        if (!clip.loop || length <= 0) {
            // Both ends stop at the clip's length: with length 1, a step from 0.75 to 1.25 covers
            // (0.75, 1] and fires an event at 1, and the next step covers nothing. Looping clips
            // without length come here too, as the code below divides by it.
            const double a = std::min(from, length), b = std::min(to, length);
            if ((inclusive ? e.time >= a : e.time > a) && e.time <= b) m_due.push_back({&e, e.time - from});
            continue;
        }
        // Every pass of a looping clip over the event's time, in (from, to].
        double k = std::ceil((from - e.time) / length);
        // An event exactly at `from` belonged to the step before. With length 1, an event at 0.25
        // and a step from 1.25 to 3.5, k moves from 1 to 2, and the event is due at 2.25 and 3.25,
        // which is 1 and 2 s of clip time into the step.
        if (!inclusive && e.time + k * length <= from) k += 1;
        for (int n = 0; n < kMaxPassesPerStep && e.time + k * length <= to; ++n, k += 1)
            m_due.push_back({&e, e.time + k * length - from});
    }
}

void Animator::sampleState(const Playing& playing, int layer, std::vector<Vec4>& pose) const {
    const AnimatorLayer& data = controller()->layers[std::size_t(layer)];
    for (int p : data.properties) pose[std::size_t(p)] = m_defaults[std::size_t(p)];
    if (playing.state < 0) return;
    const AnimatorState& state = data.states[std::size_t(playing.state)];
    if (state.clip < 0) return;
    const AnimationClip& clip = controller()->clips[std::size_t(state.clip)];
    double t = playing.time;
    if (clip.loop && clip.length > 0)
        t = std::fmod(t, double(clip.length));
    else
        t = std::min(t, double(clip.length));
    for (const ClipTrack& track : clip.tracks) {
        const Kind kind = controller()->properties[std::size_t(track.property)].kind;
        const Vec4 v = sampleTrack(track, kind, float(t));
        pose[std::size_t(track.property)] = m_mirrored ? mirroredValue(v, kind) : v;
    }
}

// Writes only this layer's properties and leaves the rest of `pose` alone. It uses m_entering as
// working space, so `pose` must be another vector, already sized to the controller's properties.
void Animator::layerPose(int layer, std::vector<Vec4>& pose) const {
    const Layer& l = m_layers[std::size_t(layer)];
    const AnimatorLayer& data = controller()->layers[std::size_t(layer)];
    if (l.frozen) {
        for (int p : data.properties) pose[std::size_t(p)] = l.frozenPose[std::size_t(p)];
    } else {
        sampleState(l.current, layer, pose);
    }
    if (!l.fading) return;
    std::vector<Vec4>& entering = m_entering;
    entering.resize(m_defaults.size());
    sampleState(l.next, layer, entering);
    const float f = l.fadeDuration > 0 ? std::clamp(l.fadeElapsed / l.fadeDuration, 0.0f, 1.0f) : 1.0f;
    for (int p : data.properties)
        pose[std::size_t(p)] = blendProperty(pose[std::size_t(p)], entering[std::size_t(p)],
                                             controller()->properties[std::size_t(p)].kind, f);
}

void Animator::applyPose() {
    const AnimatorController& c = *controller();
    // Layers build up from the defaults in order, each blended by weight over the result of those
    // before, so a later layer at full weight replaces the earlier ones on its properties.
    m_pose = m_defaults;
    for (std::size_t i = 0; i < m_layers.size(); ++i) {
        const float w = i == 0 ? 1.0f : m_layers[i].weight;
        if (w <= 0) continue;
        layerPose(int(i), m_scratch);
        for (int p : c.layers[i].properties) {
            const auto k = std::size_t(p);
            m_pose[k] = w >= 1 ? m_scratch[k] : blendProperty(m_pose[k], m_scratch[k], c.properties[k].kind, w);
        }
    }
    for (std::size_t p = 0; p < m_pose.size(); ++p) {
        // Compared with the last value written here, not with the transform, so a value set by
        // game code stays until the animated one changes.
        if (m_pose[p] == m_written[p]) continue; // a still pose moves nothing
        Transform* t = m_targets[p].get();
        if (!t) continue;
        const Vec4& v = m_pose[p];
        switch (c.properties[p].kind) {
        case Kind::Position: t->setLocalPosition(Vec3(v)); break;
        case Kind::Scale: t->setLocalScale(Vec3(v)); break;
        case Kind::Rotation: t->setLocalRotation(glm::normalize(Quat(v.w, v.x, v.y, v.z))); break;
        }
        m_written[p] = v;
    }
}

// Runs the operation on every component of the target that has it. An event whose target is
// missing is reported, and the rest still run.
void Animator::fire(const std::vector<DueEvent>& due) {
    for (const DueEvent& d : due) {
        const ClipEvent& e = *d.event;
        bool found = false;
        const Transform* at = e.target.empty() ? &transform() : transform().find(e.target);
        if (!at) {
            reportOnce("target:" + e.target, "an event of \"" + controller()->name + "\" calls \"" + e.operation +
                                                 "\" on \"" + e.target + "\", which this object does not have");
            continue;
        }
        // Copied: an operation may add components to the object.
        std::vector<Component*> components;
        for (const auto& c : at->gameObject().components()) components.push_back(c.get());
        for (Component* c : components) {
            const MethodInfo* m = c->classInfo() ? c->classInfo()->findMethod(e.operation) : nullptr;
            if (!m) continue;
            found = true;
            c->invoke(e.operation, m->param == ParamKind::None ? Value{} : e.argument);
        }
        if (!found)
            reportOnce("event:" + e.target + ":" + e.operation,
                       "an event of \"" + controller()->name + "\" calls \"" + e.operation +
                           "\", which no component of " + (e.target.empty() ? "this object" : "\"" + e.target + "\"") +
                           " has");
    }
}

void Animator::update(float seconds) {
    if (!ready()) return;
    const double dt = double(seconds) * std::max(0.0f, m_speed);
    m_due.clear();
    for (int i = 0; i < int(m_layers.size()); ++i) {
        checkTransitions(i);
        Layer& l = m_layers[std::size_t(i)];
        // A layer at weight 0 keeps its time moving but fires no events.
        const bool collect = i == 0 || l.weight > 0;
        const std::size_t first = m_due.size();
        if (!l.frozen) advance(l.current, i, dt, collect);
        if (l.fading) {
            advance(l.next, i, dt, collect);
            l.fadeElapsed += float(dt);
        }
        // Orders this layer's events by their distance from the step's start, so those of two
        // fading states mix; on a tie the outgoing state's come first. Events of lower layers stay
        // ahead.
        std::stable_sort(m_due.begin() + std::ptrdiff_t(first), m_due.end(),
                         [](const DueEvent& a, const DueEvent& b) { return a.at < b.at; });
    }
    // Runs before fades end, so the last frame of a fade still goes through the blend, with the
    // entering state at its full share.
    applyPose();
    for (Layer& l : m_layers)
        if (l.fading && l.fadeElapsed >= l.fadeDuration) {
            l.current = l.next;
            l.fading = false;
            l.frozen = false;
        }
    // Operations called by events may cross-fade or set parameters: the list is taken first.
    // The controller is held too: an operation may replace it while its events are being called.
    const std::shared_ptr<const AnimatorController> keep = m_controller.controller;
    m_firing.swap(m_due);
    fire(m_firing);
    m_firing.clear();
}

void Animator::onEnable() {
    m_system = world().system<AnimationSystem>();
    if (!m_system) {
        log::error(gameObject().path(), ": Animator: this world has no animation service; it stands still");
        return;
    }
    m_system->add(*this);
    // Binds now, so the defaults are the transforms as they stand at enabling; an animator that
    // was ready before carries on where it stopped.
    ready();
}

void Animator::onDisable() {
    if (m_system) m_system->remove(*this);
    m_system = nullptr;
}

} // namespace engine
