/*
 * Writes input events as timed script lines, once open() has created or emptied the file. record()
 * formats the time, then relies on two pieces of state kept between events: which fingers are down
 * under which script number, and where the replayed mouse stands. These decide whether a finger
 * event is skipped and whether a mouse press is preceded by a move.
 */
#include "platform/input/input_recorder.h"

#include <cstdio>

#include "platform/input/key_names.h"

namespace engine {

bool InputRecorder::open(const std::filesystem::path& file, std::string& error) {
    m_out.open(file, std::ios::binary | std::ios::trunc);
    if (!m_out) {
        error = file.string() + ": cannot write the recorded input";
        return false;
    }
    m_out << "# Recorded by lab --record: times are seconds of the run's unscaled clock.\n";
    return true;
}

void InputRecorder::record(const InputEvent& e, double unscaledTime) {
    // After a failed open or write the stream stays in its failed state, so later events are
    // dropped here.
    if (!m_out) return;
    char time[32];
    // Nine decimals: a replay plays each line at the very frame it was recorded in.
    std::snprintf(time, sizeof time, "%.9f", unscaledTime);
    auto pixels = [](Vec2 p) {
        char text[64];
        std::snprintf(text, sizeof text, "%.3f %.3f", p.x, p.y);
        return std::string(text);
    };
    // A number is not reused after a lift: if finger 7 goes down, lifts and goes down again, it is
    // written as 0 and then as 1. A move or lift of a finger that is not down yields -1, and no
    // line is written.
    auto finger = [&](bool goingDown) {
        auto it = m_fingers.find(e.finger);
        if (it == m_fingers.end()) {
            if (!goingDown) return -1;
            it = m_fingers.emplace(e.finger, m_nextFinger++).first;
        }
        return it->second;
    };
    switch (e.type) {
    case InputEventType::FingerDown: {
        if (m_fingers.count(e.finger)) return; // a second down of a finger already down
        m_out << time << " down " << finger(true) << " " << pixels(e.position) << "\n";
        break;
    }
    case InputEventType::FingerMove: {
        const int f = finger(false);
        if (f >= 0) m_out << time << " move " << f << " " << pixels(e.position) << "\n";
        break;
    }
    case InputEventType::FingerUp: {
        const int f = finger(false);
        if (f < 0) return;
        m_out << time << " up " << f << "\n";
        m_fingers.erase(e.finger);
        break;
    }
    case InputEventType::KeyDown:
    case InputEventType::KeyUp:
        if (!isKeyName(e.key)) return;
        // Quoted because a name such as Left Shift holds a space, which would split it into two
        // arguments.
        m_out << time << (e.type == InputEventType::KeyDown ? " keydown \"" : " keyup \"") << e.key << "\"\n";
        break;
    case InputEventType::MouseMove:
        m_out << time << " mousemove " << pixels(e.position) << "\n";
        m_mouse = e.position;
        break;
    case InputEventType::MouseDown:
    case InputEventType::MouseUp:
        // A replay presses where the script's mouse last moved: a move first when that differs.
        if (e.position != m_mouse) m_out << time << " mousemove " << pixels(e.position) << "\n";
        m_mouse = e.position;
        m_out << time << (e.type == InputEventType::MouseDown ? " mousedown " : " mouseup ") << e.button << "\n";
        break;
    case InputEventType::JoystickVector: {
        char vector[64];
        // Rounding can lift a unit vector just over 1 (0.707107 twice gives about 1.0000003),
        // which is still under the parser's limit of 1.0001.
        std::snprintf(vector, sizeof vector, "%.6f %.6f", e.vector.x, e.vector.y);
        m_out << time << " joystick " << vector << "\n";
        break;
    }
    }
    m_out.flush();
}

} // namespace engine
