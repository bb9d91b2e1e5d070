#pragma once
// The bot's hands: fingers on the touch screen, fed to the InputSystem exactly as the platform
// feeds real touches. One finger holds the joystick, one drags the look area, one taps buttons.

#include <optional>
#include <string>
#include <string_view>

#include "game/shared_names.h"
#include "platform/core/math.h"

namespace engine {
class InputSystem;
class UiSystem;
class World;
} // namespace engine

namespace autoplay {

class Hands {
public:
    explicit Hands(engine::World& world);

    // Pushes the on-screen joystick by `vector` (x right, y forward, length <= 1); (0, 0) lifts
    // the thumb. False when the joystick is not on screen.
    bool steer(engine::Vec2 vector);
    // Drags the look area by `pixels` this frame (x right, y up, as a finger moves; reference
    // pixels of the look area's canvas); (0, 0) keeps the finger still. False when the look area is not on screen.
    bool look(engine::Vec2 pixels);
    void releaseLook();
    // A finger down on the widget now, up `holdSeconds` later. False when it is not on screen
    // or another tap is still held.
    bool tap(std::string_view widget, float holdSeconds = 0.1f);
    bool tapping() const { return m_tapUpAt.has_value(); }
    // Once a frame: lifts a tap whose time has come.
    void update(double now);
    void releaseAll();

    void setJoystickName(std::string name) { m_joystickName = std::move(name); }
    void setLookAreaName(std::string name) { m_lookName = std::move(name); }

private:
    std::optional<engine::Vec2> centreOf(std::string_view widget) const;
    float pixelsPerDp() const;
    std::optional<engine::Vec2> lookStart() const;
    float lookScale() const;

    engine::World& m_world;
    engine::InputSystem& m_input;
    std::string m_joystickName{game::names::kJoystick};
    std::string m_lookName{game::names::kLookArea};
    bool m_steering = false;
    engine::Vec2 m_joystickCentre{0, 0};
    engine::Vec2 m_thumbAt{0, 0};
    bool m_looking = false;
    engine::Vec2 m_lookAt{0, 0};
    engine::Vec2 m_lookStart{0, 0};
    std::optional<double> m_tapUpAt;
    engine::Vec2 m_tapAt{0, 0};
    double m_now = 0;
};

} // namespace autoplay
