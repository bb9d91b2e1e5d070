// A flashlight's beam on a wall, read back: a hot centre that falls off from the middle rather
// than a flat disc, a faint ring, a spill that fades out at the edge, and a wall held close
// that stays short of white.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/render/camera.h"
#include "platform/render/render_scene.h"
#include "tests/render/render_fixture.h"

using namespace engine;
using namespace render_testing;

namespace {

constexpr float kSpotAngle = 60; // degrees, full cone

// Brightness across the lit wall at `wallAt` metres, at shares 0..1 of the cone's half-angle.
std::vector<float> across(bool beam, float wallAt, const std::vector<float>& shares, float* centre = nullptr) {
    SceneBuilder s;
    EnvironmentDesc env;
    env.ambient = {0.02f, 0.02f, 0.02f, 1};
    s.environment(env);
    GameObject& camera = s.camera({0, 0, 0}, {0, 0, 0}, 90);
    CameraDesc look = camera.getComponent<Camera>().settings();
    look.post.toneMapping = true; // the game's look: the filmic curve rolls bright light off
    camera.getComponent<Camera>().setSettings(look);
    s.mesh("Wall", MeshKind::Box, {0, 0, wallAt + 0.1f}, {40, 40, 0.2f}, {0.75f, 0.75f, 0.75f, 1});
    LightDesc light;
    light.kind = LightKind::Spot;
    light.intensity = 6;
    light.range = 14;
    light.spotAngle = kSpotAngle;
    light.spotSoftness = 0.5f;
    light.beam = beam;
    s.light({0, 0, 0}, light);
    s.testWorld().run().frames(1);
    const Frame f = drawFrame(s.renderer());
    std::vector<float> out;
    const float half = glm::radians(kSpotAngle * 0.5f);
    for (float share : shares) {
        const Vec3 p{wallAt * std::tan(half * share), 0, wallAt};
        out.push_back(f.around(project(s.renderer(), p), 1).brightness());
    }
    if (centre) *centre = out.front();
    return out;
}

TEST(FlashlightBeam, AHotCentreFallingOffInsteadOfAFlatDisc) {
    const std::vector<float> shares = {0, 0.15f, 0.3f, 0.45f};
    const std::vector<float> plain = across(false, 3, shares), beam = across(true, 3, shares);
    SCOPED_TRACE(testing::Message() << "plain " << plain[0] << " " << plain[1] << " " << plain[2] << " " << plain[3]
                                    << ", beam " << beam[0] << " " << beam[1] << " " << beam[2] << " " << beam[3]);
    EXPECT_NEAR(plain[1], plain[0], 3) << "the plain cone is flat in the middle";
    for (std::size_t i = 1; i < beam.size(); ++i)
        EXPECT_LT(beam[i], beam[i - 1] - 3) << "the beam falls off all the way from its centre, share " << shares[i];
    EXPECT_GT(beam[0], beam[3] * 1.5f) << "a hot centre over the spill";
    EXPECT_GT(beam[3], 10) << "the spill still lights the wall";
}

TEST(FlashlightBeam, AFaintRingAndAWallUpCloseShortOfWhite) {
    // The ring: out where the spill is fading, a little brighter than just inside it.
    const std::vector<float> ring = across(true, 3, {0.5f, 0.62f, 0.75f});
    EXPECT_GT(ring[1], ring[0]) << "a ring at 0.62 of the cone";
    EXPECT_GT(ring[1], ring[2] + 5);
    float plainNear = 0, beamNear = 0;
    across(false, 0.4f, {0}, &plainNear);
    across(true, 0.4f, {0}, &beamNear);
    EXPECT_GT(plainNear, 245) << "the plain cone burns a near wall white";
    EXPECT_LT(beamNear, 240) << "the beam keeps it short of white";
    EXPECT_LT(beamNear, plainNear - 8) << plainNear;
    EXPECT_GT(beamNear, 150) << "and still bright";
}

} // namespace

namespace {

TEST(FlashlightBeam, TheSpillFadesToNothingAtTheConeEdgeWithoutAPlateau) {
    // From outside the ring to past the cone's edge: a flat disc would hold its level and then
    // drop at once; the spill keeps falling all the way and is gone at the edge.
    const std::vector<float> shares = {0.76f, 0.84f, 0.92f, 1.0f, 1.1f};
    const std::vector<float> beam = across(true, 3, shares);
    float dark = 0;
    across(true, 3, {1.6f}, &dark); // well outside the cone: the ambient alone
    testing::Message seen;
    for (float b : beam) seen << b << " ";
    SCOPED_TRACE(seen << "outside " << dark);
    EXPECT_GT(beam[0], dark + 8) << "the spill still lights the wall out there";
    for (std::size_t i = 1; i < 3; ++i)
        EXPECT_LT(beam[i], beam[i - 1] - 1) << "still falling at share " << shares[i];
    EXPECT_LE(beam[2] - beam[3], beam[0] - beam[1]) << "easing out at the edge, not ending in a cliff";
    EXPECT_LT(beam[3], dark + 2) << "nothing left at the edge";
    EXPECT_NEAR(beam[4], dark, 1.5f) << "nor past it";
}

} // namespace
