// Renderer components in scene files: fields bind by name, and wrong values are load errors
// that name the file, line, object, component and field.
#include <gtest/gtest.h>

#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/scene_manager.h"
#include "tests/support/test_world.h"

using namespace engine;

namespace {

TEST(RenderFields, WrongValuesAreReportedWhereTheyAre) {
    testing_support::TestWorld world(testing_support::fixturePath("render/bad_fields"));
    std::vector<LoadError> errors;
    std::vector<LoadError> listErrors;
    // The build list is read first, as build() below asks for the scene by name. Its errors go to
    // a list of their own, so that errors holds only what the scene itself reports.
    ASSERT_TRUE(world.scenes().readBuildList(listErrors));
    EXPECT_FALSE(world.scenes().build("BadFields", errors));
    const std::string all = joinErrors(errors);
    struct Expected {
        // The colons on both sides keep line numbers apart: ":5:" is not found inside ":15:".
        const char* line;
        const char* where;
        const char* what;
    };
    const Expected expected[] = {
        {":5:", "object \"Marble\" (id \"a\") component \"MeshRenderer\" field \"texture\"",
         "generated texture (tiles, panels"},
        {":7:", "object \"Cube\" (id \"b\") component \"MeshRenderer\" field \"mesh\"",
         "one of Box, Cylinder, Capsule, Sphere, Plane"},
        {":9:", "object \"AreaLight\" (id \"c\") component \"Light\" field \"kind\"", "one of Point, Spot"},
        {":11:", "object \"Sized\" (id \"d\") component \"MeshRenderer\" field \"size\"", "got the number 2"},
        {":13:", "object \"Fog\" (id \"e\") component \"RenderSettings\" field \"fogColor\"", "each 0..1"},
        {":15:", "object \"Robot\" (id \"f\") component \"MeshRenderer\" field \"model\"", "model (pistol_frame, "},
    };
    // The search below only proves that the expected errors are there; the equal count rules out
    // extra ones. It also shows that loading does not stop at the first wrong value, as all six
    // come from one build.
    ASSERT_EQ(errors.size(), std::size(expected)) << all;
    for (const auto& e : expected) {
        bool found = false;
        for (const auto& err : errors) {
            // Each error is turned into text by itself, so line, place and reason must stand in
            // the same message. Searching the joined text would accept pieces of different errors.
            const std::string text = joinErrors({err});
            if (text.find(e.line) != std::string::npos && text.find(e.where) != std::string::npos &&
                text.find(e.what) != std::string::npos)
                found = true;
        }
        EXPECT_TRUE(found) << "no error " << e.line << " " << e.where << "\n" << all;
    }
}

TEST(RenderFields, ALitRoomLoadsItsComponentsWithTheirValues) {
    testing_support::TestWorld world(testing_support::fixturePath("render/lit_room"));
    // Unlike the test above, which only builds a scene, this one boots the world and then looks up
    // its objects by name.
    world.boot();
    GameObject* light = world.world().findByName("WarmLight");
    ASSERT_NE(light, nullptr);
    const LightDesc d = light->getComponent<Light>().settings();
    EXPECT_EQ(d.kind, LightKind::Point);
    // These numbers repeat what the lit_room fixture says, so the two must be changed together.
    EXPECT_FLOAT_EQ(d.intensity, 3);
    EXPECT_FLOAT_EQ(d.range, 2.5f);
    const auto& floor = world.world().findByName("Floor")->getComponent<MeshRenderer>();
    EXPECT_EQ(floor.mesh(), MeshKind::Plane);
    EXPECT_EQ(floor.texture(), "tiles");
    EXPECT_EQ(floor.size(), Vec3(12, 1, 30));
}

} // namespace
