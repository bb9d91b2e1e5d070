// Particle sprites read back: a quad turned to the camera from whichever side it is seen, round
// and soft at the edge rather than a square, and fading where it nears a wall or the floor
// behind it, the more the nearer.
#include <gtest/gtest.h>

#include "platform/render/camera.h"
#include "platform/render/render_scene.h"
#include "tests/render/render_fixture.h"

using namespace engine;
using namespace render_testing;

namespace {

TEST(SpriteRender, FacesTheCameraFromAnySideWithASoftRoundEdge) {
    struct Case {
        const char* name;
        Vec3 euler;     // camera
        Vec3 direction; // where it looks
    };
    // Each row pairs a camera rotation with the axis it should look along: a yaw of 90 must give
    // +x and a pitch of 90 must give straight down. The direction places the sprite, so the two
    // columns have to agree; the dot product below checks that before any pixel is read.
    const Case cases[] = {{"ahead", {0, 0, 0}, {0, 0, 1}},
                          {"to the right", {0, 90, 0}, {1, 0, 0}},
                          {"from above", {90, 0, 0}, {0, -1, 0}}};
    for (const bool post : {false, true})
    for (const Case& c : cases) {
        SCOPED_TRACE(post ? "through the pass over the view" : "straight to the target");
        SceneBuilder s;
        GameObject& cam = s.camera({0, 0, 0}, c.euler, 60);
        CameraDesc d = cam.getComponent<Camera>().settings();
        d.post.toneMapping = post;
        cam.getComponent<Camera>().setSettings(d);
        const Vec3 at = c.direction * 3.0f;
        s.mesh("Spark", MeshKind::Sprite, at, {1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1});
        s.testWorld().run().frames(1);
        const Vec3 forward = cam.transform().forward();
        ASSERT_NEAR(glm::dot(forward, c.direction), 1, 1e-3f) << c.name;
        const FramePacket& packet = s.renderer().buildPacket(kWidth, kHeight, 0);
        ASSERT_EQ(packet.batches.size(), 1u) << c.name;
        EXPECT_TRUE(packet.batches[0].blended) << c.name << ": soft edges need blending";
        const Frame f = drawFrame(s.renderer());
        EXPECT_EQ(f.stats.postProcessed, post);
        // The sample points are offset along the camera's own axes, so they lie in the plane of a
        // quad that faces it. With world axes, the view from above would step along the line of
        // sight instead.
        const Vec3 right = cam.transform().rotation() * Vec3(1, 0, 0);
        const Vec3 up = cam.transform().rotation() * Vec3(0, 1, 0);
        auto px = [&](Vec3 p) { return s.renderer().worldToScreen(p, kWidth, kHeight).value(); };
        const float centre = f.around(px(at), 1).brightness();
        const float halfway = f.around(px(at + right * 0.25f), 1).brightness();
        // The quad is one unit wide, so its edge is 0.5 from the centre. The point at 0.25 is
        // halfway there. This one is 0.45 along both axes: inside the square, but about 0.64 from
        // the centre and so outside the circle of radius 0.5.
        const float corner = f.around(px(at + (right + up) * 0.45f), 1).brightness();
        EXPECT_GT(centre, 200) << c.name << ": the quad is seen face on";
        EXPECT_LT(halfway, centre) << c.name << ": it fades towards the edge";
        EXPECT_GT(halfway, 40) << c.name;
        EXPECT_LT(corner, 8) << c.name << ": the corners of the quad stay empty (round, not square)";
    }
}

TEST(SpriteRender, SmokeFadesWhereItMeetsAWallInsteadOfBeingCutAlongIt) {
    // A wall 4 m ahead and a puff of smoke: well in front of it, or its middle 0.1 m from it.
    // Through the pass over the view (the game's), where the view's depth can be read.
    auto puff = [](float z, bool withPuff) {
        SceneBuilder s;
        EnvironmentDesc env;
        env.ambient = {0.3f, 0.3f, 0.3f, 1};
        s.environment(env);
        GameObject& cam = s.camera({0, 0, 0}, {0, 0, 0}, 60);
        CameraDesc d = cam.getComponent<Camera>().settings();
        d.post.toneMapping = true;
        cam.getComponent<Camera>().setSettings(d);
        s.mesh("Wall", MeshKind::Box, {0, 0, 4.1f}, {20, 10, 0.2f}, {0.3f, 0.3f, 0.3f, 1});
        if (withPuff) s.mesh("Smoke", MeshKind::Sprite, {0, 0, z}, {1.5f, 1.5f, 1.5f}, {0.9f, 0.9f, 0.9f, 0.8f}, {0.6f, 0.6f, 0.6f, 1});
        s.testWorld().run().frames(1);
        const Frame f = drawFrame(s.renderer());
        return f.around(project(s.renderer(), {0, 0, z}), 2).brightness();
    };
    const float wall = puff(3.9f, false);
    const float open = puff(2.5f, true) - wall, touching = puff(3.9f, true) - wall;
    EXPECT_GT(open, 40) << "smoke in the open shows";
    EXPECT_LT(touching, open * 0.4f) << "smoke against the wall fades out there";
    EXPECT_GE(touching, 0);
}

} // namespace

namespace {

// How much a puff of smoke adds to the surface behind it, at the puff's centre, with the puff
// `gap` metres off a wall ahead or above a floor seen from eye height.
struct SmokeSurface {
    const char* name;
    Vec3 camera, euler;
    Vec3 surfaceAt, surfaceSize;
    Vec3 away; // from the surface towards the camera's side
    Vec3 touch; // the point on the surface the puff sits off
};

float smokeOver(const SmokeSurface& c, float gap, bool withPuff) {
    SceneBuilder s;
    EnvironmentDesc env;
    env.ambient = {0.3f, 0.3f, 0.3f, 1};
    s.environment(env);
    GameObject& cam = s.camera(c.camera, c.euler, 60);
    CameraDesc d = cam.getComponent<Camera>().settings();
    d.post.toneMapping = true;
    cam.getComponent<Camera>().setSettings(d);
    s.mesh("Surface", MeshKind::Box, c.surfaceAt, c.surfaceSize, {0.3f, 0.3f, 0.3f, 1});
    const Vec3 at = c.touch + c.away * gap;
    if (withPuff) s.mesh("Smoke", MeshKind::Sprite, at, {1.2f, 1.2f, 1.2f}, {0.9f, 0.9f, 0.9f, 0.8f}, {0.6f, 0.6f, 0.6f, 1});
    s.testWorld().run().frames(1);
    const Frame f = drawFrame(s.renderer());
    return f.around(project(s.renderer(), at), 2).brightness();
}

} // namespace

TEST(SpriteRender, SmokeThinsOutSteadilyAsItNearsAWallOrTheFloor) {
    const SmokeSurface cases[] = {
        {"a wall ahead", {0, 0, 0}, {0, 0, 0}, {0, 0, 4.1f}, {20, 10, 0.2f}, {0, 0, -1}, {0, 0, 4}},
        {"the floor below", {0, 1.6f, 0}, {30, 0, 0}, {0, -0.1f, 4}, {20, 0.2f, 20}, {0, 1, 0}, {0, 0, 3}},
    };
    const float gaps[] = {0.03f, 0.12f, 0.25f, 1.2f}; // metres off the surface
    for (const SmokeSurface& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> added;
        for (float gap : gaps) added.push_back(smokeOver(c, gap, true) - smokeOver(c, gap, false));
        SCOPED_TRACE(testing::Message() << "added " << added[0] << " " << added[1] << " " << added[2] << " "
                                        << added[3]);
        EXPECT_GT(added[3], 40) << "smoke well off the surface shows";
        for (std::size_t i = 1; i + 1 < added.size(); ++i)
            EXPECT_GT(added[i], added[i - 1] + 2) << "thicker further off, gap " << gaps[i];
        EXPECT_GT(added[3], added[2] - 2) << "and no thinner out in the open";
        EXPECT_LT(added[0], added[3] * 0.35f) << "almost gone where it touches";
        EXPECT_GE(added[0], -1) << "and never darkens the surface";
    }
}
