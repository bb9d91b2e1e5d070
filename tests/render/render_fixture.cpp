/*
 * Fills a test world with objects from code, draws it into an offscreen GL context shared by the
 * whole process and hands the pixels back as a Frame. A test places objects through SceneBuilder,
 * then passes its renderer to drawFrame, which builds the packet, draws it and reads the same
 * target back. readPng yields the same kind of Frame from an image file. project works in the size
 * the shared context is created with, so its results can be used directly as pixel positions in a
 * drawn frame.
 */
#include "tests/render/render_fixture.h"

#include <gtest/gtest.h>

#include <stb_image.h>

#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_settings.h"

namespace render_testing {

using namespace engine;

// Coordinates outside the frame give the nearest border pixel. The frame must hold at least one
// pixel. There are four bytes to a pixel, so (2, 1) in a frame 640 wide starts at byte (640 + 2) *
// 4 = 2568; alpha is left out.
Rgb Frame::at(int x, int y) const {
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    const std::uint8_t* p = &rgba[(std::size_t(y) * width + x) * 4];
    return {float(p[0]), float(p[1]), float(p[2])};
}

// The centre is cut to whole pixels. Near a border the clamping in at() repeats border pixels, so
// the sum is still over the full square, 25 samples for a radius of 2.
Rgb Frame::around(Vec2 centre, int radius) const {
    Rgb sum;
    int n = 0;
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const Rgb c = at(int(centre.x) + dx, int(centre.y) + dy);
            sum.r += c.r;
            sum.g += c.g;
            sum.b += c.b;
            ++n;
        }
    return {sum.r / n, sum.g / n, sum.b / n};
}

// The fixture's own room is not booted here; objects go into the empty scene made below.
SceneBuilder::SceneBuilder() : m_world(testing_support::fixturePath("render/lit_room")) {
    world().createScene("Test", 0);
}

GameObject& SceneBuilder::mesh(const std::string& name, MeshKind kind, Vec3 position, Vec3 size, Color color,
                               Color emission) {
    GameObject& o = world().createObject(name);
    o.transform().setLocalPosition(position);
    auto& m = o.addComponent<MeshRenderer>();
    m.setShape(kind, size);
    m.setColor(color);
    m.setEmission(emission);
    return o;
}

GameObject& SceneBuilder::camera(Vec3 position, Vec3 eulerDegrees, float fieldOfView) {
    GameObject& o = world().createObject("Camera");
    o.transform().setLocalPosition(position);
    o.transform().setLocalRotation(quatFromEuler(eulerDegrees));
    // Starts from the defaults, so only the field of view differs from a plain camera.
    CameraDesc d;
    d.fieldOfView = fieldOfView;
    o.addComponent<Camera>().setSettings(d);
    return o;
}

GameObject& SceneBuilder::light(Vec3 position, const LightDesc& desc, Vec3 eulerDegrees) {
    GameObject& o = world().createObject("Light");
    o.transform().setLocalPosition(position);
    o.transform().setLocalRotation(quatFromEuler(eulerDegrees));
    o.addComponent<Light>().setSettings(desc);
    return o;
}

GameObject& SceneBuilder::environment(const EnvironmentDesc& desc) {
    GameObject& o = world().createObject("Settings");
    o.addComponent<RenderSettings>().setSettings(desc);
    return o;
}

OffscreenGl& sharedGl() {
    static std::unique_ptr<OffscreenGl> gl;
    static std::string error;
    // A non-empty error records an earlier failure, so creation is not tried again on later calls.
    if (!gl && error.empty()) {
        gl = OffscreenGl::create(kWidth, kHeight, error);
        // Without some text here a failure with no message would look like a first call.
        if (!gl && error.empty()) error = "unknown reason";
    }
    if (!gl) {
        ADD_FAILURE() << "no offscreen GL context: " << error;
        // There is no context to return a reference to, so the program stops after the reason is
        // reported.
        std::abort();
    }
    return *gl;
}

Frame drawFrame(RenderScene& renderer, double time) {
    OffscreenGl& gl = sharedGl();
    const RenderTarget target = gl.target();
    const FramePacket& packet = renderer.buildPacket(target.width, target.height, time);
    const FrameStats stats = gl.renderer().draw(packet, target);
    Frame f;
    f.stats = stats;
    f.width = target.width;
    f.height = target.height;
    f.rgba = gl.renderer().readPixels(target);
    return f;
}

Frame readPng(const std::string& file) {
    Frame f;
    int channels = 0;
    // Four channels are asked for whatever the file holds, because at() steps four bytes per
    // pixel; channels receives the file's own count and is not used. On failure the returned frame
    // has no pixels.
    unsigned char* data = stbi_load(file.c_str(), &f.width, &f.height, &channels, 4);
    if (!data) return f;
    f.rgba.assign(data, data + std::size_t(f.width) * f.height * 4);
    stbi_image_free(data);
    return f;
}

engine::Vec2 project(engine::RenderScene& renderer, engine::Vec3 world) {
    const auto p = renderer.worldToScreen(world, kWidth, kHeight);
    // EXPECT rather than ASSERT, since gtest's ASSERT macros need a function returning void. The
    // caller therefore goes on after a failure.
    EXPECT_TRUE(p.has_value());
    return p.value_or(engine::Vec2(-1));
}

} // namespace render_testing
