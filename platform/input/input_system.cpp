/*
 * Collects input events in a queue and turns them into the state that game code asks for: touches,
 * mouse buttons, keys and pointer events. Each input() call first clears what lasted one frame,
 * then adds the script entries that are due behind the events already fed, and finally records and
 * processes the whole queue in order. Scripted and real input therefore share one path from the
 * queue onwards. Held keys, held buttons, touches and the scripted joystick carry over between
 * calls, while the down and up lists do not.
 */
#include "platform/input/input_system.h"
#include "platform/input/input_recorder.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

#include "platform/core/errors.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/input/widget_locator.h"

namespace engine {
namespace {

// Script fingers keep their own numbers; taps on widgets use numbers above them.
constexpr std::int64_t kWidgetFingerBase = 1'000'000;
// Lets an entry at 0.5 s play in a frame whose summed time came to 0.4999995 instead of waiting
// one frame more.
constexpr double kScriptTimeSlack = 1e-6; // frame times are sums of floats

// The cast matters: tolower is undefined for negative values, which a plain char can hold for
// bytes outside ASCII.
std::string lower(std::string_view name) {
    std::string out(name);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Only the name asked for is lowered, so the lists must hold lower-case names already; process()
// stores them that way.
bool contains(const std::vector<std::string>& keys, std::string_view name) {
    const std::string k = lower(name);
    return std::find(keys.begin(), keys.end(), k) != keys.end();
}

} // namespace

// Gives null when the world has no input system, where of() below throws instead.
InputSystem* InputSystem::find(World& world) { return world.system<InputSystem>(); }
InputSystem& InputSystem::of(World& world) { return world.requireSystem<InputSystem>(); }

// Nothing changes until the next input() call, so queries made in between still show the old
// state.
void InputSystem::feed(const InputEvent& event) { m_queue.push_back(event); }

void InputSystem::playScript(InputScript script) {
    m_script = std::move(script);
    m_scriptNext = 0;
    m_scriptFingers.clear();
    m_scriptTaps.clear();
    // A press before the script's first mouse move happens where the mouse is now.
    m_scriptMouse = m_mousePosition;
}

void InputSystem::feedDueScriptEntries() {
    const double now = world().time().unscaledTime() + kScriptTimeSlack;
    // Every entry that is due plays in this one call. After a frame longer than 0.1 s, both the
    // press and the release of a tap can be queued together.
    while (m_scriptNext < m_script.entries.size() && m_script.entries[m_scriptNext].time <= now) {
        // The index moves on before the entry is handled, so a skipped tap is not tried again in
        // later frames.
        const InputScriptEntry& e = m_script.entries[m_scriptNext++];
        using A = InputScriptEntry::Action;
        InputEvent ev;
        switch (e.action) {
        case A::FingerDown:
        case A::FingerMove:
            ev.type = e.action == A::FingerDown ? InputEventType::FingerDown : InputEventType::FingerMove;
            ev.finger = e.finger;
            ev.position = e.position;
            m_scriptFingers[e.finger] = e.position;
            break;
        case A::FingerUp:
            ev.type = InputEventType::FingerUp;
            ev.finger = e.finger;
            ev.position = m_scriptFingers[e.finger]; // lifts where it last was
            break;
        case A::WidgetDown: {
            // Looked up when the tap plays and not when the script is loaded, because the widget
            // may move or appear in the meantime.
            std::optional<Vec2> centre = m_locator ? m_locator->widgetCentre(e.name) : std::nullopt;
            if (!centre) {
                log::error(m_script.file, ":", e.line, ": no widget named \"", e.name,
                           "\" is on screen: the tap is skipped");
                continue;
            }
            m_scriptTaps[e.pair] = *centre;
            ev.type = InputEventType::FingerDown;
            // The pair number gives each tap a finger of its own: pair 3 becomes 1000003, so
            // overlapping taps stay separate touches.
            ev.finger = kWidgetFingerBase + e.pair;
            ev.position = *centre;
            break;
        }
        case A::WidgetUp: {
            auto at = m_scriptTaps.find(e.pair);
            if (at == m_scriptTaps.end()) continue; // its down was skipped
            ev.type = InputEventType::FingerUp;
            ev.finger = kWidgetFingerBase + e.pair;
            // The stored press position is used, so the release lands there even if the widget has
            // since moved or gone.
            ev.position = at->second;
            m_scriptTaps.erase(at);
            break;
        }
        case A::Joystick:
            ev.type = InputEventType::JoystickVector;
            ev.vector = e.position;
            break;
        case A::KeyDown:
        case A::KeyUp:
            ev.type = e.action == A::KeyDown ? InputEventType::KeyDown : InputEventType::KeyUp;
            ev.key = e.name;
            break;
        case A::MouseMove:
            ev.type = InputEventType::MouseMove;
            ev.position = e.position;
            m_scriptMouse = e.position;
            break;
        case A::MouseDown:
        case A::MouseUp:
            ev.type = e.action == A::MouseDown ? InputEventType::MouseDown : InputEventType::MouseUp;
            ev.button = e.button;
            ev.position = m_scriptMouse;
            break;
        }
        m_queue.push_back(ev);
    }
}

void InputSystem::input() {
    m_pointerEvents.clear();
    m_keysDownNow.clear();
    m_keysUpNow.clear();
    // Only the one-frame flags are reset; m_mouseHeld stays, as a button remains held without
    // further events.
    for (int b = 0; b < 3; ++b) m_mouseDown[b] = m_mouseUp[b] = false;
    for (Touch& t : m_touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {0, 0};
    }
    feedDueScriptEntries();
    std::vector<InputEvent> events;
    // The queue is emptied before processing, so an event fed while this loop runs waits for the
    // next call and cannot disturb the iteration.
    events.swap(m_queue);
    for (const InputEvent& e : events) {
        // Recorded before processing and after the script entries were added, so scripted input is
        // recorded too. A widget tap then appears as an ordinary finger at a fixed position.
        if (m_recorder) m_recorder->record(e, world().time().unscaledTime());
        process(e);
    }
}

// Returns the lowest number not in use: with touches 0 and 2 down it gives 1. Numbers are reused
// after a lift, unlike the platform's own ids, which are kept apart in platformId.
int InputSystem::freeFingerId() const {
    for (int id = 0;; ++id) {
        bool used = false;
        for (const Touch& t : m_touches) used = used || t.fingerId == id;
        if (!used) return id;
    }
}

void InputSystem::process(const InputEvent& e) {
    switch (e.type) {
    case InputEventType::FingerDown: {
        auto it = std::find_if(m_touches.begin(), m_touches.end(),
                               [&](const Touch& t) { return t.platformId == e.finger; });
        if (it != m_touches.end()) {
            // A second down for a finger that never lifted: it is still the same touch.
            log::debug("finger ", e.finger, " went down twice; taken as a move");
            InputEvent move = e;
            move.type = InputEventType::FingerMove;
            // This goes one level deep at most, as the copied event is now a move.
            process(move);
            return;
        }
        Touch t;
        t.fingerId = freeFingerId();
        t.platformId = e.finger;
        t.position = e.position;
        t.phase = TouchPhase::Began;
        m_touches.push_back(t);
        m_pointerEvents.push_back({PointerEvent::Kind::Down, t.fingerId, e.position});
        return;
    }
    case InputEventType::FingerMove: {
        auto it = std::find_if(m_touches.begin(), m_touches.end(),
                               [&](const Touch& t) { return t.platformId == e.finger; });
        if (it == m_touches.end()) return; // a finger we never saw go down
        // Adds up over the frame: moves from x 100 to 104 and then to 110 leave a delta of 10,
        // since input() set it to zero first.
        it->deltaPosition += e.position - it->position;
        it->position = e.position;
        // A touch that begins and moves in the same frame keeps Began, or code waiting for that
        // phase would miss its start.
        if (it->phase != TouchPhase::Began) it->phase = TouchPhase::Moved;
        m_pointerEvents.push_back({PointerEvent::Kind::Move, it->fingerId, e.position});
        return;
    }
    case InputEventType::FingerUp: {
        auto it = std::find_if(m_touches.begin(), m_touches.end(),
                               [&](const Touch& t) { return t.platformId == e.finger; });
        if (it == m_touches.end()) return;
        // Must be read before the slot is overwritten. A touch that begins and ends within one
        // input() call leaves no entry in the touch list, but its Down and Up remain in the
        // pointer events.
        const int id = it->fingerId;
        // The last touch moves into the freed slot, as the platform's list does.
        *it = m_touches.back();
        m_touches.pop_back();
        m_pointerEvents.push_back({PointerEvent::Kind::Up, id, e.position});
        return;
    }
    case InputEventType::MouseMove:
        m_mousePosition = e.position;
        // Each held button acts as a pointer of its own and gets its own Move. With none held,
        // only the position changes.
        for (int b = 0; b < 3; ++b)
            if (m_mouseHeld[b]) m_pointerEvents.push_back({PointerEvent::Kind::Move, mousePointerId(b), e.position});
        return;
    case InputEventType::MouseDown:
    case InputEventType::MouseUp: {
        // Also guards the three-element arrays indexed below.
        if (e.button < 0 || e.button > 2) return;
        const bool down = e.type == InputEventType::MouseDown;
        m_mousePosition = e.position;
        if (m_mouseHeld[e.button] == down) return; // no change: a repeated or unmatched event
        m_mouseHeld[e.button] = down;
        (down ? m_mouseDown : m_mouseUp)[e.button] = true;
        m_pointerEvents.push_back(
            {down ? PointerEvent::Kind::Down : PointerEvent::Kind::Up, mousePointerId(e.button), e.position});
        return;
    }
    case InputEventType::KeyDown: {
        // The held list filters repeats, so keyDown() is true only in the frame of the first
        // press.
        if (e.key.empty() || contains(m_keysHeld, e.key)) return; // key repeat
        m_keysHeld.push_back(lower(e.key));
        m_keysDownNow.push_back(lower(e.key));
        return;
    }
    case InputEventType::KeyUp: {
        const std::string k = lower(e.key);
        auto it = std::find(m_keysHeld.begin(), m_keysHeld.end(), k);
        if (it == m_keysHeld.end()) return;
        m_keysHeld.erase(it);
        m_keysUpNow.push_back(k);
        return;
    }
    case InputEventType::JoystickVector: {
        Vec2 v = e.vector;
        const float length = std::sqrt(v.x * v.x + v.y * v.y);
        // Longer vectors keep their direction: (3, 4) becomes (0.6, 0.8).
        if (length > 1) v /= length;
        // A zero vector clears the override instead of storing a stick at rest. Any other value
        // holds over later frames until the next joystick event.
        if (length < 1e-6f) m_scriptedJoystick.reset();
        else m_scriptedJoystick = v;
        return;
    }
    }
}

// Expects the small number from freeFingerId(), not the platform's id. The pointer should not be
// kept across input(), where a lift can move another touch into that slot.
const Touch* InputSystem::touchByFinger(int fingerId) const {
    for (const Touch& t : m_touches)
        if (t.fingerId == fingerId) return &t;
    return nullptr;
}

bool InputSystem::mouseButton(int button) const { return button >= 0 && button < 3 && m_mouseHeld[button]; }
bool InputSystem::mouseButtonDown(int button) const { return button >= 0 && button < 3 && m_mouseDown[button]; }
bool InputSystem::mouseButtonUp(int button) const { return button >= 0 && button < 3 && m_mouseUp[button]; }

bool InputSystem::key(std::string_view name) const { return contains(m_keysHeld, name); }
bool InputSystem::keyDown(std::string_view name) const { return contains(m_keysDownNow, name); }
bool InputSystem::keyUp(std::string_view name) const { return contains(m_keysUpNow, name); }

// Opposite keys cancel out. W and D together give (1, 1), scaled to about (0.707, 0.707) so that
// diagonals are no faster; a zero vector skips the division.
Vec2 InputSystem::keyboardVector() const {
    Vec2 v{float(key("D")) - float(key("A")), float(key("W")) - float(key("S"))};
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    return length > 1 ? v / length : v;
}

void InputSystem::rumble(float strength, float seconds) {
    // Written as negated comparisons so that NaN is refused along with zero and negative values.
    if (!(strength > 0) || !(seconds > 0)) return;
    ++m_rumbles;
    const Rumble r{std::min(strength, 1.0f), std::min(seconds, 2.0f)};
    // One request waits at a time, and the stronger wins: 0.4 for 1 s followed by 0.8 for 0.2 s
    // leaves the second. On equal strength the earlier one stays.
    if (!m_pendingRumble || r.strength > m_pendingRumble->strength) m_pendingRumble = r;
}

// Taking the request also clears it, so each one is handed out once.
std::optional<InputSystem::Rumble> InputSystem::takeRumble() { return std::exchange(m_pendingRumble, std::nullopt); }

} // namespace engine
