#include "platform/app/browser_page.h"

#include <emscripten.h>

#include <cstdio>
#include <string>

#include "platform/core/game_object.h"
#include "platform/core/late_packages.h"
#include "platform/core/world.h"
#include "platform/input/input_devices.h"
#include "platform/input/input_system.h"
#include "platform/input/widget_locator.h"

namespace engine::browser {
namespace {
World* g_world = nullptr;
std::function<void(bool)> g_onCover;
std::string g_answer; // the last answer, alive until the next question
std::string g_lines;  // trace rows not yet given to the page
} // namespace

void setWorld(World* world) { g_world = world; }

void setCoverHandler(std::function<void(bool)> handler) { g_onCover = std::move(handler); }

// Touch points alone are not enough: a desktop Firefox may count some on a machine with only a
// mouse. A touch screen is also a coarse pointer the media queries know of.
bool touchScreen() {
    return EM_ASM_INT({
               const coarse = window.matchMedia && window.matchMedia('(any-pointer: coarse)').matches;
               return navigator.maxTouchPoints > 0 && coarse ? 1 : 0;
           }) != 0;
}

bool coarsePointer() {
    return EM_ASM_INT({ return window.matchMedia && window.matchMedia('(pointer: coarse)').matches ? 1 : 0; }) != 0;
}

void firstFrameDrawn() {
    EM_ASM({
        if (Module.onFirstFrame) Module.onFirstFrame();
    });
}

void playing(bool inPlay) {
    EM_ASM({
        if (Module.onPlaying) Module.onPlaying($0 !== 0);
    }, inPlay ? 1 : 0);
}

void runEnded(int code) {
    flushLines(); // the run's last rows before the word of its end
    EM_ASM({
        if (Module.onRunEnded) Module.onRunEnded($0);
    }, code);
}

void printLine(std::string_view line) {
    g_lines.append(line);
    g_lines += '\n';
}

void flushLines() {
    if (g_lines.empty()) return;
    g_lines.pop_back(); // the page writes each call as its own line
    EM_ASM({ out(UTF8ToString($0, $1)); }, g_lines.data(), int(g_lines.size()));
    g_lines.clear();
}

} // namespace engine::browser

using engine::browser::g_answer;
using engine::browser::g_onCover;
using engine::browser::g_world;

// The page fetches a package of the game's data after the start (before main runs it says
// which), and tells when its files are written.
extern "C" EMSCRIPTEN_KEEPALIVE void lab_package_expected(const char* name) { engine::late_packages::expect(name); }
extern "C" EMSCRIPTEN_KEEPALIVE void lab_package_arrived(const char* name) { engine::late_packages::arrived(name); }

// The page covers the game (1) or shows it again (0).
extern "C" EMSCRIPTEN_KEEPALIVE void lab_set_covered(int covered) {
    if (g_onCover) g_onCover(covered != 0);
    engine::browser::flushLines();
}

// "x y" in canvas pixels of the topmost shown widget of that name; "" when none is on screen.
extern "C" EMSCRIPTEN_KEEPALIVE const char* lab_widget_centre(const char* name) {
    g_answer.clear();
    engine::InputSystem* input = g_world ? engine::InputSystem::find(*g_world) : nullptr;
    if (input && input->widgetLocator() && name) {
        if (auto centre = input->widgetLocator()->widgetCentre(name)) {
            char text[64];
            std::snprintf(text, sizeof text, "%.1f %.1f", double(centre->x), double(centre->y));
            g_answer = text;
        }
    }
    return g_answer.c_str();
}

// "x y z fx fy fz": the main camera's place and forward direction in the world; "" without one.
extern "C" EMSCRIPTEN_KEEPALIVE const char* lab_camera() {
    g_answer.clear();
    if (engine::GameObject* camera = g_world ? g_world->findWithTag("MainCamera") : nullptr) {
        const engine::Vec3 p = camera->transform().position();
        const engine::Vec3 f = camera->transform().forward();
        char text[160];
        std::snprintf(text, sizeof text, "%.4f %.4f %.4f %.4f %.4f %.4f", double(p.x), double(p.y), double(p.z),
                      double(f.x), double(f.y), double(f.z));
        g_answer = text;
    }
    return g_answer.c_str();
}

// "touch keyboard": what the game takes the device to offer, each "yes", "no" or "unknown".
extern "C" EMSCRIPTEN_KEEPALIVE const char* lab_input_devices() {
    const auto word = [](engine::DevicePresence p) {
        return p == engine::DevicePresence::Present ? "yes" : p == engine::DevicePresence::Absent ? "no" : "unknown";
    };
    const engine::InputDevices& d = engine::inputDevices();
    g_answer = std::string(word(d.touch)) + " " + word(d.keyboard);
    return g_answer.c_str();
}

// The touches the game holds now, "finger x y" each, separated by ";" (what the page's touches became).
extern "C" EMSCRIPTEN_KEEPALIVE const char* lab_touches() {
    g_answer.clear();
    if (engine::InputSystem* input = g_world ? engine::InputSystem::find(*g_world) : nullptr) {
        for (const engine::Touch& t : input->touches()) {
            char text[64];
            std::snprintf(text, sizeof text, "%s%d %.0f %.0f", g_answer.empty() ? "" : ";", t.fingerId,
                          double(t.position.x), double(t.position.y));
            g_answer += text;
        }
    }
    return g_answer.c_str();
}
