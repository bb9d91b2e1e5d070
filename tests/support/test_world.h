#pragma once
// A headless world for tests: the engine's services as the game has them, scene files from a
// content folder (the game's own, or a fixture folder), and a runner on a fixed frame time.

#include <filesystem>
#include <memory>
#include <string>

#include "platform/core/world.h"
#include "platform/engine/engine_setup.h"
#include "platform/engine/headless_runner.h"
#include "platform/scene/scene_manager.h"

namespace testing_support {

std::filesystem::path fixturePath(const std::string& relative);
std::filesystem::path gameContentDir();

class TestWorld {
public:
    explicit TestWorld(std::filesystem::path contentDir = gameContentDir(), float frameTime = 1.0f / 60.0f);
    ~TestWorld();

    engine::World& world() { return *m_world; }
    engine::SceneManager& scenes() { return *m_scenes; }
    engine::HeadlessRunner& run() { return m_runner; }

    // Loads the boot scene; fails the test with the load errors if it cannot.
    void boot();
    double time() const { return m_world->time().time(); }
    // A finger down at the widget's centre and up a frame later, a frame each; false when the
    // widget is not on screen.
    bool tap(const char* widget);
    // Plays input script lines whose times count from `from` (seconds of the unscaled clock);
    // fails the test with the first error of a script that does not parse.
    void playScript(const std::string& lines, double from);

private:
    std::unique_ptr<engine::World> m_world;
    engine::SceneManager* m_scenes = nullptr;
    engine::HeadlessRunner m_runner;
};

} // namespace testing_support
