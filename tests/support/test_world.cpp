#include "tests/support/test_world.h"

#include <gtest/gtest.h>

#include "platform/app/application.h"
#include "platform/app/deployment.h"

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
    engine::app::clearQuit();
    std::string error;
    EXPECT_TRUE(engine::loadDeployment(engine::defaultDeploymentFile(), error)) << error;
}

TestWorld::~TestWorld() = default;

void TestWorld::boot() {
    std::vector<engine::LoadError> errors;
    ASSERT_TRUE(m_scenes->loadBootScene(errors)) << engine::joinErrors(errors);
}

} // namespace testing_support
