// Rendering: the CPU cost of submitting one frame (culling, batching, packing and the GL
// calls), offscreen on whatever GL the machine has.
#include <benchmark/benchmark.h>

#include <chrono>
#include <epoxy/gl.h>

#include "platform/app/offscreen_gl.h"
#include "platform/core/world.h"
#include "platform/engine/engine_setup.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_scene.h"
#include "platform/render/render_settings.h"
#include "platform/render/texture_library.h"

using namespace engine;

namespace {

// A Lab-sized level: a 4 x 5 grid of rooms of 8 m, 2,000 meshes in all, 8 lights (7 lamps and
// the flashlight), the camera at one end looking down the level.
void buildLevel(World& world, int meshes) {
    // Everything below is computed from loop indices, without random numbers, so each run builds
    // the same level and timings can be compared.
    Scene& scene = world.createScene("Bench", 0);
    GameObject& settings = world.createObject("Settings", &scene);
    EnvironmentDesc env;
    env.fog = true;
    env.fogStart = 3;
    env.fogEnd = 28;
    settings.addComponent<RenderSettings>().setSettings(env);

    GameObject& cam = world.createObject("Camera", &scene);
    cam.transform().setLocalPosition({10, 1.6f, 1});
    cam.transform().setLocalRotation(quatFromEuler({0, 10, 0}));
    cam.addComponent<Camera>();
    LightDesc torch;
    torch.kind = LightKind::Spot;
    torch.intensity = 6;
    torch.range = 14;
    GameObject& flashlight = world.createObject("Flashlight", &scene);
    // As a child of the camera, the spot light moves and turns with it.
    flashlight.transform().setParent(&cam.transform(), false);
    flashlight.addComponent<Light>().setSettings(torch);

    // What a laboratory is made of: mostly boxes (walls, floors, doors, crates, shelves), some
    // cylinders (pipes, barrels), a few planes, lamps (spheres) and capsules (bodies).
    const MeshKind kinds[16] = {MeshKind::Box,      MeshKind::Box,    MeshKind::Cylinder, MeshKind::Box,
                                MeshKind::Box,      MeshKind::Plane,  MeshKind::Box,      MeshKind::Box,
                                MeshKind::Cylinder, MeshKind::Box,    MeshKind::Sphere,   MeshKind::Box,
                                MeshKind::Box,      MeshKind::Capsule, MeshKind::Box,     MeshKind::Box};
    const char* textures[7] = {"", "tiles", "panels", "", "metal", "", "concrete"};
    for (int i = 0; i < meshes; ++i) {
        // Meshes are dealt to the 20 rooms in turn. Mesh 6 goes to room 6, which is column 2 and
        // row 1, so its room starts at x = 16, z = 8.
        const int room = i % 20;
        const float rx = float(room % 4) * 8, rz = float(room / 4) * 8;
        // Scatters the mesh inside its room: x and z offsets run from 0 to 6.9 and heights from 0
        // to 2.9. Mesh 6 gets 1.2, 3.8 and 0.6. The factors share no divisor with 70 or 30, so the
        // offsets go through all their steps before repeating.
        const float fx = float((i * 37) % 70) / 10, fz = float((i * 53) % 70) / 10, fy = float((i * 11) % 30) / 10;
        GameObject& o = world.createObject("Mesh", &scene);
        o.transform().setLocalPosition({rx + fx, fy, rz + fz});
        auto& m = o.addComponent<MeshRenderer>();
        // The cycles for kind (16), texture (7) and colour (5) have no common divisor, so the
        // pairing of kind and texture slots repeats only after 112 meshes. That gives batching a
        // varied mix to sort out.
        m.setShape(kinds[i % 16], {0.3f + float(i % 5) * 0.4f, 0.3f + float(i % 3) * 0.8f, 0.4f + float(i % 4) * 0.3f});
        m.setColor({0.3f + 0.1f * float(i % 5), 0.35f, 0.4f, 1});
        if (*textures[i % 7]) m.setTexture(textures[i % 7], 1);
    }
    // The lamps hang in the middle of rooms 0 to 6, so only the first two rows are lit by them:
    // lamp 5 is at x = 12, z = 12. Lamp 3 alone flickers.
    for (int l = 0; l < 7; ++l) {
        LightDesc lamp;
        lamp.color = l % 2 ? Color{1, 0.2f, 0.15f, 1} : Color{0.7f, 0.8f, 1, 1};
        lamp.intensity = 3;
        lamp.range = 7;
        lamp.flicker = l == 3 ? 0.6f : 0;
        GameObject& o = world.createObject("Lamp", &scene);
        o.transform().setLocalPosition({4 + float(l % 4) * 8, 2.6f, 4 + float(l / 4) * 8});
        o.addComponent<Light>().setSettings(lamp);
    }
}

// 100 widget quads: panels, buttons and the glyphs of a few labels from one atlas.
DrawList2D widgets() {
    DrawList2D list;
    // One image shared by all the quads that use it, so they can be recognised as having the same
    // texture.
    auto atlas = std::make_shared<ImageData>();
    atlas->width = atlas->height = 256;
    atlas->channels = 1;
    atlas->pixels.assign(256 * 256, 200);
    for (int i = 0; i < 100; ++i) {
        Quad2D q;
        q.min = {float(i % 10) * 60, float(i / 10) * 40};
        q.max = q.min + Vec2(50, 30);
        q.color = {1, 1, 1, 0.8f};
        // The first 40 quads are plain and the last 60 use the atlas, so the list changes its
        // image only once.
        if (i >= 40) {
            q.image = atlas;
            q.uvMin = {float(i % 16) / 16, 0};
            // Each glyph is one of 16 cells across the atlas's top row. Quad 40 takes cell 8, so u
            // runs from 0.5 to 0.5625.
            q.uvMax = q.uvMin + Vec2(1.0f / 16);
        }
        list.quads.push_back(q);
    }
    return list;
}

// Times buildPacket and draw together and also sums them apart, to show how much of a frame is
// packing and how much is GL calls.
void BM_RenderSubmit(benchmark::State& state) {
    std::string error;
    auto gl = OffscreenGl::create(1280, 720, error);
    // SkipWithError only marks the run as failed and does not leave the function, so the return is
    // needed before gl is used.
    if (!gl) {
        state.SkipWithError(("no offscreen GL context: " + error).c_str());
        return;
    }
    World world;
    EngineConfig config;
    installEngine(world, config);
    buildLevel(world, int(state.range(0)));
    RenderScene& renderer = *RenderScene::of(world);
    const DrawList2D overlay = widgets();
    renderer.setOverlay(0, &overlay);
    // The world is stepped once here and not in the loop, so the loop measures rendering of a
    // level whose objects do not change.
    world.runFrame(1.0f / 60);
    const RenderTarget target = gl->target();
    FrameStats stats;
    // Warm up: uploads, shader compilation in the driver.
    for (int i = 0; i < 3; ++i) gl->renderer().draw(renderer.buildPacket(target.width, target.height, 0), target);
    // Waits for the warm-up's GPU work, which would otherwise run on into the first timed
    // iteration.
    glFinish();
    double time = 0, packing = 0, submitting = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const FramePacket& packet = renderer.buildPacket(target.width, target.height, time);
        const auto packed = std::chrono::steady_clock::now();
        // Overwritten on each pass, so the counters taken from stats below describe the last
        // frame, not an average.
        stats = gl->renderer().draw(packet, target);
        const auto end = std::chrono::steady_clock::now();
        // Only this span counts as the iteration's time. The glFinish below comes after it and
        // stays out of the result.
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        packing += std::chrono::duration<double, std::micro>(packed - start).count();
        submitting += std::chrono::duration<double, std::micro>(end - packed).count();
        glFinish(); // the GPU's work is not the CPU's submission
        time += 1.0 / 60;
    }
    // Sums of microseconds divided by the frames: 3000 over 10 iterations reports 300.
    state.counters["pack_us"] = packing / double(state.iterations());
    state.counters["gl_calls_us"] = submitting / double(state.iterations());
    state.counters["draw_calls"] = stats.drawCalls;
    state.counters["triangles"] = double(stats.triangles);
    state.counters["meshes_drawn"] = stats.instances;
    // The culled count is read from a packet rather than from stats, so one more packet is built
    // here, after the timing has ended.
    state.counters["meshes_culled"] = renderer.buildPacket(target.width, target.height, time).culled;
    state.counters["lights"] = stats.lights;
}
// UseManualTime makes the library use the values given to SetIterationTime; without it the whole
// loop body would count, glFinish included.
BENCHMARK(BM_RenderSubmit)->Arg(2000)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
