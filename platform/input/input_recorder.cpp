/*
 * Turns input events into timed script lines and streams them to a hidden temporary file. open
 * must succeed before record has any effect, and close moves the result into place. Write failures
 * are only remembered along the way and come out at close. The finger map and the last mouse
 * position persist between events, so each line fits the state a replay will have reached.
 */
#include "platform/input/input_recorder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/input/key_names.h"

namespace engine {

InputRecorder::~InputRecorder() {
    if (!m_out) return;
    std::fclose(m_out);
    std::error_code ec;
    std::filesystem::remove(m_temporary, ec);
}

bool InputRecorder::open(const std::filesystem::path& file, std::string& error) {
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(file, ec);
    // A target that does not exist yet sets ec and so passes this test; mkstemp then shows whether
    // the folder accepts a new file.
    if (!ec && status.type() != std::filesystem::file_type::regular &&
        status.type() != std::filesystem::file_type::symlink) {
        error = file.string() + ": cannot write the recorded input: it is not a regular file";
        return false;
    }
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    // The same folder means the same file system, which rename needs. For "runs/a.txt" the pattern
    // is "runs/.a.txt.XXXXXX", and mkstemp fills in the X's in place, so afterwards it holds the
    // real name.
    std::string pattern = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd >= 0) ::fchmod(fd, 0644); // mkstemp's 0600 would hide the script from other users
    m_out = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (!m_out) {
        // The message is built before close and unlink, since either could overwrite errno.
        error = file.string() + ": cannot write the recorded input: " + std::strerror(errno);
        if (fd >= 0) {
            ::close(fd);
            ::unlink(pattern.c_str());
        }
        return false;
    }
    m_file = file;
    m_temporary = pattern;
    m_failed = false;
    write("# Recorded by lab --record: times are seconds of the run's unscaled clock.\n");
    return true;
}

bool InputRecorder::close(std::string& error) {
    if (!m_out) return true;
    bool ok = !m_failed && std::fflush(m_out) == 0;
    const int writeError = errno;
    // fclose comes first in the condition so that it runs, and frees the stream, even when an
    // earlier write failed.
    ok = std::fclose(m_out) == 0 && ok;
    m_out = nullptr;
    if (ok && std::rename(m_temporary.c_str(), m_file.c_str()) == 0) return true;
    error = m_file.string() + ": the recorded input could not be written: " + std::strerror(ok ? errno : writeError);
    std::error_code ec;
    std::filesystem::remove(m_temporary, ec);
    return false;
}

void InputRecorder::write(const std::string& text) {
    if (m_failed || std::fwrite(text.data(), 1, text.size(), m_out) != text.size() || std::fflush(m_out) != 0)
        m_failed = true;
}

void InputRecorder::record(const InputEvent& e, double unscaledTime) {
    if (!m_out) return;
    std::ostringstream line;
    char time[32];
    // Nine decimals: a replay plays each line at the very frame it was recorded in.
    std::snprintf(time, sizeof time, "%.9f", unscaledTime);
    auto pixels = [](Vec2 p) {
        char text[64];
        std::snprintf(text, sizeof text, "%.3f %.3f", p.x, p.y);
        return std::string(text);
    };
    // Numbers are not reused: if platform finger 7 goes down, then 9, then 7 lifts and returns,
    // the script has 0, 1 and 2. A finger never seen going down gives -1, and its move or lift is
    // dropped.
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
        // Writing it would make parseInputScript refuse the whole script.
        if (m_fingers.count(e.finger)) return; // a second down of a finger already down
        line << time << " down " << finger(true) << " " << pixels(e.position) << "\n";
        break;
    }
    case InputEventType::FingerMove: {
        const int f = finger(false);
        if (f >= 0) line << time << " move " << f << " " << pixels(e.position) << "\n";
        break;
    }
    case InputEventType::FingerUp: {
        const int f = finger(false);
        if (f < 0) return;
        line << time << " up " << f << "\n";
        m_fingers.erase(e.finger);
        break;
    }
    case InputEventType::KeyDown:
    case InputEventType::KeyUp:
        if (!isKeyName(e.key)) return;
        line << time << (e.type == InputEventType::KeyDown ? " keydown \"" : " keyup \"") << e.key << "\"\n";
        break;
    case InputEventType::MouseMove:
        line << time << " mousemove " << pixels(e.position) << "\n";
        m_mouse = e.position;
        break;
    case InputEventType::MouseDown:
    case InputEventType::MouseUp:
        // A replay presses where the script's mouse last moved: a move first when that differs.
        if (e.position != m_mouse) line << time << " mousemove " << pixels(e.position) << "\n";
        m_mouse = e.position;
        line << time << (e.type == InputEventType::MouseDown ? " mousedown " : " mouseup ") << e.button << "\n";
        break;
    case InputEventType::JoystickVector: {
        char vector[64];
        // Rounding to six decimals can push a full-length vector just past 1 (0.707107 twice is
        // about 1.0000003), still within the parser's limit of 1.0001.
        std::snprintf(vector, sizeof vector, "%.6f %.6f", e.vector.x, e.vector.y);
        line << time << " joystick " << vector << "\n";
        break;
    }
    }
    // A dropped finger move arrives here as empty text, which writes zero bytes and does not count
    // as a failure.
    write(line.str());
}

} // namespace engine
