/*
 * Turns the JSON text of an animator controller into indexed tables of parameters, clips, states
 * and transitions, and supplies the key interpolation that plays them. Parsing goes parameters,
 * clips, layers, because layers store indices into the first two. Faults are collected with their
 * line numbers and reading goes on, so one load can report many; a single new one makes the result
 * null. Sampling trusts what the reader enforces: a track has at least one key, and key times rise
 * strictly.
 */
#include "platform/anim/animator_controller.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "platform/scene/json_node.h"

namespace engine {

// Linear search, first match wins; -1 when the name is absent. stateIndex turns that -1 into a
// reported error.
int AnimatorLayer::findState(std::string_view stateName) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == stateName) return int(i);
    return -1;
}

// The index returned also addresses parameterDefaults, which is filled in step with parameters.
// Transition conditions store this index instead of the name.
int AnimatorController::findParameter(std::string_view parameterName) const {
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i] == parameterName) return int(i);
    return -1;
}

int AnimatorController::findClip(std::string_view clipName) const {
    for (std::size_t i = 0; i < clips.size(); ++i)
        if (clips[i].name == clipName) return int(i);
    return -1;
}

// Position and scale blend linearly, component by component; rotation goes along the arc between
// two quaternions. Values are stored x, y, z, w while Quat is built with w first, hence the
// reordering on the way in and out. t is not clamped here.
Vec4 blendProperty(Vec4 from, Vec4 to, AnimatedProperty::Kind kind, float t) {
    if (kind != AnimatedProperty::Kind::Rotation) return from + (to - from) * t;
    const Quat a(from.w, from.x, from.y, from.z);
    const Quat b(to.w, to.x, to.y, to.z);
    // q and -q describe the same rotation, so a negative dot product means b is written on the far
    // side; negating it makes the blend take the shorter way round.
    const Quat q = glm::slerp(a, glm::dot(a, b) < 0 ? -b : b, t);
    return {q.x, q.y, q.z, q.w};
}

// Holds the first value before the first key and the last value after the last key, and blends
// between neighbours otherwise. The track must not be empty, since front and back are read
// unconditionally.
Vec4 sampleTrack(const ClipTrack& track, AnimatedProperty::Kind kind, float time) {
    const auto& times = track.times;
    if (time <= times.front()) return track.values.front();
    if (time >= times.back()) return track.values.back();
    // upper_bound finds the first key later than time; the two returns above guarantee that it
    // exists and has a predecessor. With keys at 0, 1 and 3 and time 1.5, next is 2, prev is 1 and
    // t is 0.5 / 2 = 0.25. A time exactly on key 1 gives t = 0, that key's own value.
    const auto next = std::size_t(std::upper_bound(times.begin(), times.end(), time) - times.begin());
    const std::size_t prev = next - 1;
    const float span = times[next] - times[prev];
    const float t = span > 0 ? (time - times[prev]) / span : 1.0f;
    return blendProperty(track.values[prev], track.values[next], kind, t);
}

namespace {

// Walks the JSON tree and fills the controller in place. Most faults are recorded and the damaged
// item is skipped or kept with defaults, so the controller may be incomplete once an error exists;
// parse then discards it. Both references must outlive the reader.
class Reader {
public:
    Reader(AnimatorController& c, std::vector<LoadError>& errors) : m_c(c), m_errors(errors) {}

    // The current m_where goes in front of the message, so helpers such as number need not know
    // which clip or layer they are reading.
    void error(const JsonNode& at, std::string message) {
        m_errors.push_back({m_c.file, at.line, {}, {}, {}, {}, m_where + message});
    }
    std::size_t errorCount() const { return m_errors.size(); }

    // A misspelt key counts as an error and fails the load, instead of being ignored and leaving a
    // default in force.
    void keys(const JsonNode& node, std::initializer_list<std::string_view> allowed) {
        for (const auto& [key, value] : node.members)
            if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) error(value, "unknown key \"" + key + "\"");
    }
    // False means out was left alone, so the caller's default stands. A missing node is silent,
    // which makes keys optional; a caller that requires one must test for null itself, as
    // readEvent does with "time".
    bool number(const JsonNode* node, float& out, const char* what) {
        if (!node) return false;
        if (!node->isNumber()) {
            error(*node, std::string("expected a number for ") + what + ", got " + node->describe());
            return false;
        }
        // The range is checked while the value is still in the JSON node, before it is narrowed to
        // float.
        if (!node->isSaneNumber()) {
            error(*node, std::string("the number for ") + what + " is out of range (-" + kMaxContentText + " to " +
                             kMaxContentText + "), got " + node->describe());
            return false;
        }
        out = float(node->number);
        return true;
    }
    // Same contract as number: silent when missing, an error for another type, and out changes
    // only on success.
    bool boolean(const JsonNode* node, bool& out, const char* what) {
        if (!node) return false;
        if (!node->isBool()) {
            error(*node, std::string("expected true or false for ") + what + ", got " + node->describe());
            return false;
        }
        out = node->boolean;
        return true;
    }

    void read(const JsonNode& root) {
        if (!root.isObject()) return error(root, "expected an object with parameters, clips and layers");
        keys(root, {"comment", "parameters", "clips", "layers"});
        // Parameters and clips may be left out, but must be read before the layers: states look up
        // clips by name and transitions look up parameters.
        if (const JsonNode* p = root.find("parameters")) readParameters(*p);
        if (const JsonNode* c = root.find("clips")) readClips(*c);
        const JsonNode* layers = root.find("layers");
        if (!layers || !layers->isArray() || layers->items.empty())
            return error(layers ? *layers : root, "expected \"layers\": a list of at least one layer");
        for (std::size_t i = 0; i < layers->items.size(); ++i) readLayer(layers->items[i], int(i));
    }

private:
    void readParameters(const JsonNode& node) {
        if (!node.isObject()) return error(node, "expected \"parameters\": {\"name\": false, ...}");
        for (const auto& [key, value] : node.members) {
            if (!value.isBool()) {
                error(value, "parameter \"" + key + "\": expected its starting value, true or false");
                // The skipped parameter stays unknown, so a transition that uses it is reported as
                // well.
                continue;
            }
            if (m_c.findParameter(key) >= 0) error(value, "parameter \"" + key + "\" is declared twice");
            // Both lists grow together, so one index serves the name and its starting value.
            m_c.parameters.push_back(key);
            m_c.parameterDefaults.push_back(value.boolean);
        }
    }

    // Gives each path and kind pair one index shared by all clips, adding it on first use. Two
    // clips moving "Arm" get the same index for its position, while the rotation of "Arm" gets
    // another. This lets poses from different clips be blended index by index.
    int property(const std::string& path, AnimatedProperty::Kind kind) {
        for (std::size_t i = 0; i < m_c.properties.size(); ++i)
            if (m_c.properties[i].path == path && m_c.properties[i].kind == kind) return int(i);
        m_c.properties.push_back({path, kind});
        return int(m_c.properties.size() - 1);
    }

    void readClips(const JsonNode& node) {
        if (!node.isObject()) return error(node, "expected \"clips\": {\"Name\": {...}, ...}");
        for (const auto& [name, clip] : node.members) {
            m_where = "clip \"" + name + "\": ";
            if (m_c.findClip(name) >= 0) error(clip, "declared twice");
            // A clip with errors is stored too, so states that name it do not add a misleading "no
            // clip named" message.
            m_c.clips.push_back(readClip(name, clip));
            m_where.clear();
        }
    }

    // The order matters: tracks yield the last key time, which checks or supplies the length, and
    // the length then bounds the events.
    AnimationClip readClip(const std::string& name, const JsonNode& node) {
        AnimationClip clip;
        clip.name = name;
        clip.line = node.line;
        if (!node.isObject()) {
            error(node, "expected an object with tracks");
            return clip;
        }
        keys(node, {"length", "loop", "tracks", "events"});
        float lastKey = 0;
        if (const JsonNode* tracks = node.find("tracks")) {
            if (!tracks->isArray())
                error(*tracks, "expected \"tracks\": a list");
            else
                for (const JsonNode& t : tracks->items) readTrack(t, clip, lastKey);
        }
        const JsonNode* length = node.find("length");
        if (number(length, clip.length, "\"length\"")) {
            if (clip.length < 0) error(*length, "the length cannot be negative");
            // The small tolerance absorbs float rounding when a key sits right at the end of the
            // clip.
            if (lastKey > clip.length + 1e-5f) error(*length, "a key lies beyond the clip's length");
        } else {
            // Without a usable length the clip ends at its last key: keys at 0, 0.5 and 2 give a
            // length of 2. With no keys it is 0.
            clip.length = lastKey;
        }
        boolean(node.find("loop"), clip.loop, "\"loop\"");
        if (const JsonNode* events = node.find("events")) {
            if (!events->isArray())
                error(*events, "expected \"events\": a list");
            else
                for (const JsonNode& e : events->items) readEvent(e, clip);
        }
        // Events end up in time order, and the stable sort keeps file order for equal times: A at
        // 0.5, B at 0.2 and C at 0.5 become B, A, C.
        std::stable_sort(clip.events.begin(), clip.events.end(),
                         [](const ClipEvent& a, const ClipEvent& b) { return a.time < b.time; });
        return clip;
    }

    // One JSON track can yield up to three clip tracks, one per kind, all for the same path.
    // lastKey is raised across all tracks of the clip. A missing path stays "".
    void readTrack(const JsonNode& node, AnimationClip& clip, float& lastKey) {
        if (!node.isObject()) return error(node, "expected a track {\"path\": ..., \"position\": [...]}");
        keys(node, {"path", "position", "rotation", "scale"});
        std::string path;
        if (const JsonNode* p = node.find("path")) {
            if (p->isString())
                path = p->string;
            else
                error(*p, "expected \"path\": a child path such as \"Arm/Hand\", or \"\"");
        }
        const std::pair<const char*, AnimatedProperty::Kind> kinds[] = {{"position", AnimatedProperty::Kind::Position},
                                                                        {"rotation", AnimatedProperty::Kind::Rotation},
                                                                        {"scale", AnimatedProperty::Kind::Scale}};
        for (const auto& [key, kind] : kinds) {
            const JsonNode* keysNode = node.find(key);
            if (!keysNode) continue;
            ClipTrack track;
            track.property = property(path, kind);
            if (!keysNode->isArray() || keysNode->items.empty()) {
                error(*keysNode, std::string("expected \"") + key + "\": a list of keys [time, x, y, z]");
                continue;
            }
            // A bad key does not end the loop, so the other keys are checked too, but it keeps the
            // whole track out of the clip.
            bool ok = true;
            for (const JsonNode& key4 : keysNode->items) {
                const bool shape = key4.isArray() && key4.items.size() == 4 &&
                                   std::all_of(key4.items.begin(), key4.items.end(),
                                               [](const JsonNode& n) { return n.isSaneNumber(); });
                if (!shape) {
                    error(key4, "expected a key [time, x, y, z] of numbers from -" + std::string(kMaxContentText) +
                                    " to " + kMaxContentText + ", got " + key4.describe());
                    ok = false;
                    continue;
                }
                const float time = float(key4.items[0].number);
                const Vec3 v(float(key4.items[1].number), float(key4.items[2].number), float(key4.items[3].number));
                // Compares with the last accepted key, as rejected ones are not stored: for times
                // 0, 2, 1, 3 only the 1 is reported. sampleTrack's binary search depends on this
                // order.
                if (time < 0 || (!track.times.empty() && time <= track.times.back())) {
                    error(key4, "key times must start at 0 or later and increase");
                    ok = false;
                    continue;
                }
                track.times.push_back(time);
                if (kind == AnimatedProperty::Kind::Rotation) {
                    const Quat q = quatFromEuler(v); // degrees, as placements are written
                    // Stored x, y, z, w, the layout blendProperty unpacks.
                    track.values.emplace_back(q.x, q.y, q.z, q.w);
                } else {
                    track.values.emplace_back(v, 0.0f);
                }
            }
            // An empty track must not get through, because sampleTrack reads its first key without
            // checking.
            if (!ok || track.times.empty()) continue;
            lastKey = std::max(lastKey, track.times.back());
            clip.tracks.push_back(std::move(track));
        }
    }

    // Any fault returns before the push at the end, so a clip holds only fully read events. Needs
    // the clip's final length.
    void readEvent(const JsonNode& node, AnimationClip& clip) {
        if (!node.isObject()) return error(node, "expected an event {\"time\": 0.5, \"call\": \"Operation\"}");
        keys(node, {"time", "call", "argument", "target"});
        ClipEvent e;
        e.line = node.line;
        const JsonNode* time = node.find("time");
        if (!number(time, e.time, "\"time\"")) {
            // number has already reported a value of the wrong type but says nothing about a
            // missing one, so that case is reported here, at the event's own line.
            if (!time) error(node, "an event needs a \"time\"");
            return;
        }
        if (e.time < 0 || e.time > clip.length + 1e-5f)
            return error(*time, "the event's time lies outside the clip (0 to " + std::to_string(clip.length) + " s)");
        const JsonNode* call = node.find("call");
        if (!call || !call->isString() || call->string.empty())
            return error(call ? *call : node, "an event needs \"call\": the name of the operation it calls");
        e.operation = call->string;
        if (const JsonNode* target = node.find("target")) {
            if (!target->isString())
                return error(*target, "expected \"target\": the path of a child object, such as \"Body/Weapon\"");
            e.target = target->string;
        }
        if (const JsonNode* arg = node.find("argument")) {
            // The JSON number decides the type the operation receives: 3 is passed as an int, 2.5
            // as a float. Without "argument" the event keeps its default.
            if (arg->isNumber())
                e.argument = arg->integral ? Value(int(arg->number)) : Value(float(arg->number));
            else if (arg->isString())
                e.argument = arg->string;
            else
                return error(*arg, "an event's argument is an int, a float or a string, not " + arg->describe());
        }
        clip.events.push_back(std::move(e));
    }

    // Returns a state index, kAnyState where allowed, or -2 after reporting an error; -2 keeps
    // failure distinct from kAnyState. A missing node is reported at m_node, so the caller must
    // set that first.
    int stateIndex(const AnimatorLayer& layer, const JsonNode* node, const char* what, bool allowAny) {
        if (!node || !node->isString()) {
            error(node ? *node : *m_node, std::string("expected \"") + what + "\": the name of a state");
            return -2;
        }
        // Tested before the names, so "any" in a transition's "from" means any state even if a
        // state bears that name.
        if (allowAny && node->string == "any") return AnimatorTransition::kAnyState;
        const int i = layer.findState(node->string);
        if (i < 0) error(*node, "no state named \"" + node->string + "\" in this layer");
        return i < 0 ? -2 : i;
    }

    // States come first, because the default and the transitions refer to them by name; the
    // property list comes last, from the clips those states use.
    void readLayer(const JsonNode& node, int index) {
        AnimatorLayer layer;
        layer.name = "Layer " + std::to_string(index);
        m_where = "layer " + std::to_string(index) + ": ";
        if (!node.isObject()) {
            error(node, "expected a layer with states");
            // The placeholder keeps later layers at the index they have in the file.
            m_c.layers.push_back(std::move(layer));
            return;
        }
        keys(node, {"name", "weight", "default", "states", "transitions"});
        if (const JsonNode* n = node.find("name"); n && n->isString()) layer.name = n->string;
        if (const JsonNode* w = node.find("weight"); number(w, layer.weight, "\"weight\"")) {
            if (layer.weight < 0 || layer.weight > 1) error(*w, "the weight is 0 to 1");
            layer.weight = std::clamp(layer.weight, 0.0f, 1.0f);
        }
        const JsonNode* states = node.find("states");
        if (!states || !states->isObject() || states->members.empty()) {
            error(states ? *states : node, "expected \"states\": {\"Name\": {\"clip\": ...}, ...}");
        } else {
            for (const auto& [name, s] : states->members) {
                AnimatorState state;
                state.name = name;
                state.line = s.line;
                if (!s.isObject()) {
                    error(s, "state \"" + name + "\": expected {\"clip\": \"Name\"}");
                    continue;
                }
                keys(s, {"clip", "speed"});
                if (const JsonNode* clip = s.find("clip")) {
                    if (!clip->isString())
                        error(*clip, "state \"" + name + "\": expected \"clip\": the name of a clip");
                    else if ((state.clip = m_c.findClip(clip->string)) < 0)
                        error(*clip, "state \"" + name + "\": no clip named \"" + clip->string + "\"");
                }
                if (const JsonNode* speed = s.find("speed"); number(speed, state.speed, "\"speed\"") && state.speed < 0)
                    error(*speed, "state \"" + name + "\": the speed cannot be negative");
                // Must run before the push, or the state would find itself and always count as a
                // duplicate.
                if (layer.findState(name) >= 0) error(s, "state \"" + name + "\" is declared twice");
                layer.states.push_back(std::move(state));
            }
        }
        m_node = &node;
        if (const JsonNode* d = node.find("default")) {
            const int i = stateIndex(layer, d, "default", false);
            // A failed lookup gives -2, which becomes 0, the first state, so the index is never
            // negative.
            layer.defaultState = std::max(i, 0);
        }
        if (const JsonNode* transitions = node.find("transitions")) {
            if (!transitions->isArray())
                error(*transitions, "expected \"transitions\": a list");
            else
                for (const JsonNode& t : transitions->items) readTransition(t, layer);
        }
        // Collects the properties this layer can animate: the union over its states' clips, each
        // listed once in order of first use. Clips using properties 0, 1 and 1, 4 give 0, 1, 4.
        for (int s = 0; s < int(layer.states.size()); ++s) {
            const int clip = layer.states[std::size_t(s)].clip;
            if (clip < 0) continue;
            for (const ClipTrack& track : m_c.clips[std::size_t(clip)].tracks)
                if (std::find(layer.properties.begin(), layer.properties.end(), track.property) == layer.properties.end())
                    layer.properties.push_back(track.property);
        }
        m_c.layers.push_back(std::move(layer));
        m_where.clear();
    }

    // Checks all the parts even after one has failed, so their errors appear together; ok decides
    // at the end whether the transition is kept.
    void readTransition(const JsonNode& node, AnimatorLayer& layer) {
        if (!node.isObject()) return error(node, "expected a transition {\"from\": ..., \"to\": ...}");
        m_node = &node;
        keys(node, {"from", "to", "when", "duration", "offset", "exitTime"});
        AnimatorTransition t;
        t.from = stateIndex(layer, node.find("from"), "from", true);
        t.to = stateIndex(layer, node.find("to"), "to", false);
        bool ok = t.from != -2 && t.to != -2;
        if (const JsonNode* when = node.find("when")) {
            if (!when->isObject()) {
                error(*when, "expected \"when\": {\"parameter\": true, ...}");
                ok = false;
            } else {
                for (const auto& [param, value] : when->members) {
                    const int p = m_c.findParameter(param);
                    if (p < 0) {
                        error(value, "no parameter named \"" + param + "\"");
                        ok = false;
                    } else if (!value.isBool()) {
                        error(value, "expected the value \"" + param + "\" must have, true or false");
                        ok = false;
                    } else {
                        // The conditions hold parameter indices, valid because the parameters were
                        // read before any layer.
                        t.conditions.push_back({p, value.boolean});
                    }
                }
            }
        }
        if (const JsonNode* d = node.find("duration"); number(d, t.duration, "\"duration\"") && t.duration < 0)
            error(*d, "the duration cannot be negative");
        number(node.find("offset"), t.offset, "\"offset\"");
        float exitTime = 0;
        // Read through a local, so t.exitTime is set only when the file gives a valid number.
        if (number(node.find("exitTime"), exitTime, "\"exitTime\"")) t.exitTime = exitTime;
        // With neither, nothing would say when to leave the state. Testing ok avoids a second,
        // misleading message when the conditions are empty only because their parameter was
        // unknown.
        if (t.conditions.empty() && !t.exitTime && ok) {
            error(node, "a transition needs conditions (\"when\") or an \"exitTime\"");
            ok = false;
        }
        if (ok) layer.transitions.push_back(std::move(t));
    }

    AnimatorController& m_c;
    std::vector<LoadError>& m_errors;
    // Prefix for messages, such as "clip "Walk": "; empty while the root and the parameters are
    // read.
    std::string m_where;
    const JsonNode* m_node = nullptr; // where a missing key is reported
};

} // namespace

// Returns null on any error and appends the details to errors. Text that is not valid JSON gives
// one entry, with the parser's line and message.
std::shared_ptr<const AnimatorController> AnimatorController::parse(std::string name, std::string fileName,
                                                                    std::string_view text,
                                                                    std::vector<LoadError>& errors) {
    JsonParseResult parsed = parseJson(text);
    if (!parsed.ok) {
        errors.push_back({fileName, parsed.errorLine, {}, {}, {}, {}, parsed.error});
        return nullptr;
    }
    auto controller = std::make_shared<AnimatorController>();
    controller->name = std::move(name);
    // Set before reading starts, since the reader copies the file name from the controller into
    // each error.
    controller->file = std::move(fileName);
    Reader reader(*controller, errors);
    // The list may already hold entries from earlier loads, so success means that it did not grow,
    // not that it is empty.
    const std::size_t before = reader.errorCount();
    reader.read(parsed.root);
    if (reader.errorCount() != before) return nullptr;
    return controller;
}

} // namespace engine
