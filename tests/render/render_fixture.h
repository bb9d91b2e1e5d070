#pragma once
// Helpers for the rendering tests: a world with objects placed from code, and frames drawn
// offscreen and read back as pixels.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/app/offscreen_gl.h"
#include "platform/core/world.h"
#include "platform/render/render_scene.h"
#include "platform/render/render_types.h"
#include "tests/support/test_world.h"

namespace render_testing {

struct Rgb {
    float r = 0, g = 0, b = 0; // 0..255
    float brightness() const { return (r + g + b) / 3; }
};

// A frame read back from GL (or a PNG), rows top to bottom.
struct Frame {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    engine::FrameStats stats; // of the draw that made it
    Rgb at(int x, int y) const;
    // Mean over a (2 radius + 1)^2 square, which also evens out the dither.
    Rgb around(engine::Vec2 centre, int radius = 2) const;
};

// A headless world of the engine's services with an empty scene to put objects in.
class SceneBuilder {
public:
    SceneBuilder();
    engine::World& world() { return m_world.world(); }
    testing_support::TestWorld& testWorld() { return m_world; }
    engine::RenderScene& renderer() { return *engine::RenderScene::of(world()); }

    engine::GameObject& mesh(const std::string& name, engine::MeshKind kind, engine::Vec3 position, engine::Vec3 size,
                             engine::Color color, engine::Color emission = {0, 0, 0, 1});
    engine::GameObject& camera(engine::Vec3 position, engine::Vec3 eulerDegrees = {0, 0, 0}, float fieldOfView = 60);
    engine::GameObject& light(engine::Vec3 position, const engine::LightDesc& light, engine::Vec3 eulerDegrees = {0, 0, 0});
    engine::GameObject& environment(const engine::EnvironmentDesc& environment);

private:
    testing_support::TestWorld m_world;
};

// One offscreen context for a whole test program (making one costs a few hundred ms).
engine::OffscreenGl& sharedGl();
inline constexpr int kWidth = 640, kHeight = 360;

// Draws the world's renderer into the shared context and reads the pixels back.
Frame drawFrame(engine::RenderScene& renderer, double time = 0);
Frame readPng(const std::string& file);

// Where a world point lands on a kWidth x kHeight frame of the main camera; a point off the
// view fails the test and lands at (-1, -1).
engine::Vec2 project(engine::RenderScene& renderer, engine::Vec3 world);

} // namespace render_testing
