#pragma once
// InputSystem: what the player does with the touch screen, the mouse and the keyboard, frame
// by frame. The app feeds it the platform's events; input scripts and the autoplay bot feed the
// same events, so both go through the code a finger does. Events fed between frames are
// processed together in the next input phase, in the order they were fed.
//
// Touches are listed in the platform's order: a new finger is appended, a lifted finger leaves
// the list and the last touch moves into its slot (as SDL does). Each touch has a finger id:
// the smallest number not held by another finger when it went down (as Android numbers them),
// whatever id the platform gave it. Pointer ids for the interface: the finger id for a touch,
// -1, -2, -3 for the left, right and middle mouse buttons.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/system.h"
#include "platform/input/input_event.h"
#include "platform/input/input_script.h"

namespace engine {

class WidgetLocator;

enum class TouchPhase { Began, Moved, Stationary };

struct Touch {
    int fingerId = 0;
    Vec2 position{0, 0};      // screen pixels
    Vec2 deltaPosition{0, 0}; // since the previous frame
    TouchPhase phase = TouchPhase::Began;
    std::int64_t platformId = 0;
};

// A pointer going down, moving or going up, for the interface.
struct PointerEvent {
    enum class Kind { Down, Move, Up } kind = Kind::Down;
    int pointerId = 0;
    Vec2 position{0, 0};
};

inline int mousePointerId(int button) { return -1 - button; }

class InputSystem : public System {
public:
    static InputSystem* find(World& world);
    static InputSystem& of(World& world); // throws SceneDataError when the world has none

    // Queued; processed in the next input phase.
    void feed(const InputEvent& event);
    // Every event taken from now on is also given to `recorder` (--record); null stops it.
    void setRecorder(class InputRecorder* recorder) { m_recorder = recorder; }

    // Plays a checked script from now on (replacing any other); see input_script.h.
    void playScript(InputScript script);
    bool scriptRunning() const { return m_scriptNext < m_script.entries.size(); }
    void setWidgetLocator(WidgetLocator* locator) { m_locator = locator; }
    WidgetLocator* widgetLocator() const { return m_locator; }

    void input() override;

    // --- touches
    const std::vector<Touch>& touches() const { return m_touches; }
    int touchCount() const { return int(m_touches.size()); }
    const Touch* touchByFinger(int fingerId) const;

    // --- mouse: position in screen pixels; buttons 0 left, 1 right, 2 middle
    Vec2 mousePosition() const { return m_mousePosition; }
    bool mouseButton(int button) const;
    bool mouseButtonDown(int button) const; // went down this frame
    bool mouseButtonUp(int button) const;   // went up this frame

    // --- keys by name ("W", "Escape", "Tab"), case ignored
    bool key(std::string_view name) const;
    bool keyDown(std::string_view name) const;
    bool keyUp(std::string_view name) const;
    // Keys that went down this frame, in order, lower case.
    const std::vector<std::string>& keysDown() const { return m_keysDownNow; }

    // This frame's pointer events, in order (touches and mouse buttons).
    const std::vector<PointerEvent>& pointerEvents() const { return m_pointerEvents; }

    // W, A, S, D as a joystick vector: x right, y forward, length at most 1.
    Vec2 keyboardVector() const;
    // The vector a script set (JoystickVector events); empty once set back to (0, 0).
    std::optional<Vec2> scriptedJoystick() const { return m_scriptedJoystick; }

    // --- cursor: recorded here, applied to the window by the app
    void setCursorLocked(bool locked) { m_cursorLocked = locked; }
    bool cursorLocked() const { return m_cursorLocked; }
    void setCursorVisible(bool visible) { m_cursorVisible = visible; }
    bool cursorVisible() const { return m_cursorVisible; }

    // --- vibration: recorded here, played by the app on the device's rumble where it has one
    struct Rumble {
        float strength = 0; // 0..1
        float seconds = 0;
    };
    void rumble(float strength, float seconds);
    // The request not yet played (the strongest since the last take), and taking it.
    std::optional<Rumble> takeRumble();
    int rumblesRequested() const { return m_rumbles; }

private:
    void process(const InputEvent& event);
    void feedDueScriptEntries();
    int freeFingerId() const;

    std::vector<InputEvent> m_queue;
    std::vector<Touch> m_touches;
    std::vector<PointerEvent> m_pointerEvents;
    Vec2 m_mousePosition{0, 0};
    bool m_mouseHeld[3] = {false, false, false};
    bool m_mouseDown[3] = {false, false, false};
    bool m_mouseUp[3] = {false, false, false};
    std::vector<std::string> m_keysHeld;
    std::vector<std::string> m_keysDownNow;
    std::vector<std::string> m_keysUpNow;
    std::optional<Vec2> m_scriptedJoystick;
    bool m_cursorLocked = false;
    bool m_cursorVisible = true;
    std::optional<Rumble> m_pendingRumble;
    class InputRecorder* m_recorder = nullptr;
    int m_rumbles = 0;

    InputScript m_script;
    std::size_t m_scriptNext = 0;
    std::unordered_map<std::int64_t, Vec2> m_scriptFingers; // where each script finger last was
    std::unordered_map<int, Vec2> m_scriptTaps;             // where each tap went down, until it lifts
    Vec2 m_scriptMouse{0, 0};
    WidgetLocator* m_locator = nullptr;
};

} // namespace engine
