/*
 * Builds a world with the engine's systems installed and no window, and drives it with made-up
 * touches and input scripts. The constructor installs the engine and loads the deployment, boot
 * then loads the first scene, and after that tap and playScript feed the input system. tap runs
 * the frames its press and lift need, while after playScript the caller runs them.
 */
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "platform/input/input_script.h"
#include "platform/input/input_system.h"
#include "platform/services/application.h"
#include "platform/services/deployment.h"
#include "platform/ui/ui_system.h"

namespace testing_support {

std::filesystem::path fixturePath(const std::string& relative) {
    return std::filesystem::path(LAB_TEST_FIXTURES) / relative;
}

std::filesystem::path gameContentDir() { return std::filesystem::path(LAB_SOURCE_DIR) / "content"; }

TestWorld::TestWorld(std::filesystem::path contentDir, float frameTime)
    : m_world(std::make_unique<engine::World>()), m_runner(*m_world, frameTime) {
    engine::EngineConfig config;
    config.contentDir = std::move(contentDir);
    config.generatedDir = engine::defaultGeneratedDir();
    config.headless = true;
    m_scenes = &engine::installEngine(*m_world, config);
    // The call takes no world: the quit state lives outside it, so a request from an earlier test
    // would carry over.
    engine::app::clearQuit();
    std::string error;
    // EXPECT, because ASSERT returns from its function and cannot be used in a constructor.
    EXPECT_TRUE(engine::loadDeployment(engine::defaultDeploymentFile(), error)) << error;
}

TestWorld::~TestWorld() = default;

void TestWorld::boot() {
    std::vector<engine::LoadError> errors;
    ASSERT_TRUE(m_scenes->loadBootScene(errors)) << engine::joinErrors(errors);
}

bool TestWorld::tap(const char* widget) {
    auto centre = m_world->requireSystem<engine::UiSystem>().widgetCentre(widget);
    if (!centre) return false;
    auto& input = m_world->requireSystem<engine::InputSystem>();
    engine::InputEvent e;
    e.type = engine::InputEventType::FingerDown;
    e.finger = 7;
    e.position = *centre;
    input.feed(e);
    m_runner.frames(1);
    // The same event is fed again with its finger and position, so the lift lands where the press
    // did even if the widget has moved.
    e.type = engine::InputEventType::FingerUp;
    input.feed(e);
    m_runner.frames(1);
    return true;
}

void TestWorld::playScript(const std::string& lines, double from) {
    std::string shifted;
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        double at;
        words >> at;
        std::string rest;
        std::getline(words, rest);
        // With from = 2, a line that starts with 0.5 comes out starting with 2.500000; rest keeps
        // its leading space.
        shifted += std::to_string(from + at) + rest + "\n";
    }
    std::vector<std::string> errors;
    auto script = engine::parseInputScript("test.input", shifted, errors);
    ASSERT_TRUE(script) << errors.front();
    m_world->requireSystem<engine::InputSystem>().playScript(std::move(*script));
}

} // namespace testing_support
