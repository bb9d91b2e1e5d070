#pragma once
// OnScreenJoystick: a thumb stick drawn on screen. Its element is the touch zone; `handle` (a
// child) follows the finger and springs back on release; in "Floating" mode `background` (a
// child) moves to where the finger lands and that point is the centre, in "Fixed" mode the
// centre is the background's (or the element's) centre.
//
// vector(): x right, y up (forward), length at most 1, (0, 0) when released. Inside `deadZone`
// dp of the centre it is (0, 0); it reaches full length at `radius` dp. The finger that went
// down on it keeps driving it wherever it moves until it lifts, or until the zone itself moves
// (a left-handed layout chosen or the screen turned while the thumb rested on it): the stick
// is no longer under the thumb, so it lets go rather than walk on from somewhere else. With no
// finger on it, a scripted vector or W, A, S, D on a keyboard drive it.
//
// Touch targets: make the touch zone at least 48 dp across and keep 8 dp between it and other
// controls (docs/interface.md).

#include <optional>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/ui/pointer_handler.h"
#include "platform/ui/rect.h"

namespace engine {

template <class T>
class ClassBuilder;
class InputSystem;
class UiSystem;

enum class JoystickMode { Fixed, Floating };

class OnScreenJoystick : public Component, public PointerHandler {
public:
    static void describe(ClassBuilder<OnScreenJoystick>& c);

    Vec2 vector() const { return m_vector; }
    bool held() const { return m_pointer.has_value(); }

    void onPointerDown(const PointerEventData& event) override;
    void onPointerUp(const PointerEventData& event) override;
    void onEnable() override;
    void onDisable() override;

    // Once a frame, after pointer events: follows the held pointer (or the keyboard).
    void update(InputSystem& input, UiSystem& ui, float unscaledDelta);

    JoystickMode mode = JoystickMode::Fixed;
    float deadZone = 8;      // dp
    float radius = 60;       // dp: full deflection
    float returnTime = 0.08f; // seconds (unscaled) for the handle to spring back
    Ref<GameObject> handle;
    Ref<GameObject> background;

private:
    void setOffset(const Ref<GameObject>& part, Vec2 pixels);
    bool handleInsideBackground() const;
    bool zoneMovedSincePress(const UiSystem& ui) const;

    std::optional<int> m_pointer;
    std::optional<Rect> m_zoneAtPress; // the zone's rectangle when the pointer went down
    Vec2 m_centre{0, 0};      // pixels, where the vector is measured from
    Vec2 m_vector{0, 0};
    Vec2 m_handleOffset{0, 0}; // pixels, as drawn
    Vec2 m_backgroundOffset{0, 0};
};

} // namespace engine
