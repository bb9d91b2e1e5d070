// Reading animator controllers: malformed files name their file and line; clips sample and
// blend as key-framed tracks should.
#include <gtest/gtest.h>

#include "platform/anim/animation_library.h"
#include "platform/anim/animator_controller.h"
#include "tests/support/test_world.h"

using namespace engine;

namespace {

// Three steps are tested in turn: parsing a controller from text, loading one by name from a
// folder, and sampling and blending the tracks of a clip. A refused controller comes back null,
// with the reason in the caller's error list as file, line and message. Loading twice by one name
// gives the same object, while a failed load is reported again at each attempt.
TEST(AnimatorControllerParse, MalformedFilesReportFileAndLine) {
    struct Case {
        const char* name;
        const char* text;
        int line;
        // A fragment to search for, so the rest of the wording may change freely.
        const char* message;
    };
    const Case cases[] = {
        {"not JSON", "{\n  \"layers\": [\n  }\n", 3, ""},
        {"no layers", "{\n  \"parameters\": {}\n}\n", 1, "expected \"layers\""},
        {"keys out of order",
         "{\"clips\": {\"A\": {\"tracks\": [{\"path\": \"\",\n \"position\": [[0, 0, 0, 0],\n [0, 1, 1, 1]]}]}},\n"
         "\"layers\": [{\"states\": {\"S\": {\"clip\": \"A\"}}}]}",
         3, "key times must start at 0 or later and increase"},
        {"event beyond the clip",
         "{\"clips\": {\"A\": {\"length\": 1,\n \"events\": [\n {\"time\": 2, \"call\": \"F\"}]}},\n"
         "\"layers\": [{\"states\": {\"S\": {\"clip\": \"A\"}}}]}",
         3, "outside the clip"},
        {"unknown parameter in a condition",
         "{\"parameters\": {\"open\": false},\n\"layers\": [{\"states\": {\"A\": {}, \"B\": {}},\n"
         "\"transitions\": [{\"from\": \"A\", \"to\": \"B\",\n \"when\": {\"opne\": true}}]}]}",
         4, "no parameter named \"opne\""},
        {"unknown state", "{\"layers\": [{\"states\": {\"A\": {}},\n\"default\": \"Shut\"}]}", 2,
         "no state named \"Shut\""},
        {"unknown clip", "{\"layers\": [{\"states\": {\n\"A\": {\"clip\": \"Nope\"}}}]}", 2, "no clip named \"Nope\""},
        {"misspelt key", "{\"layers\": [{\"states\": {\"A\": {}}}],\n\"clip\": {}}", 2, "unknown key \"clip\""},
        {"transition with nothing to wait for",
         "{\"layers\": [{\"states\": {\"A\": {}, \"B\": {}},\n\"transitions\": [\n{\"from\": \"A\", \"to\": \"B\"}]}]}",
         3, "needs conditions"},
        {"argument of the wrong kind",
         "{\"clips\": {\"A\": {\"length\": 1, \"events\": [{\"time\": 0, \"call\": \"F\",\n \"argument\": [1]}]}},\n"
         "\"layers\": [{\"states\": {\"S\": {\"clip\": \"A\"}}}]}",
         2, "an int, a float or a string"},
    };
    for (const Case& c : cases) {
        std::vector<LoadError> errors;
        auto controller = AnimatorController::parse("test", "animations/test.json", c.text, errors);
        EXPECT_FALSE(controller) << c.name;
        // Stops here on an empty list, since errors[0] is read next.
        ASSERT_FALSE(errors.empty()) << c.name;
        EXPECT_EQ(errors[0].file, "animations/test.json") << c.name;
        EXPECT_EQ(errors[0].line, c.line) << c.name << ": " << errors[0].text();
        EXPECT_NE(errors[0].message.find(c.message), std::string::npos) << c.name << ": " << errors[0].text();
    }
}

TEST(AnimatorControllerParse, LibraryReportsMissingAndBrokenFilesEveryTimeTheyAreNamed) {
    AnimationLibrary library(testing_support::fixturePath("anim/animations"));
    // The second round would catch a library that remembers a failure and then returns null
    // without an error.
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::vector<LoadError> errors;
        EXPECT_FALSE(library.load("broken", errors));
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].file.find("broken.json"), std::string::npos);
        EXPECT_EQ(errors[0].line, 4) << errors[0].text();
        EXPECT_NE(errors[0].message.find("beyond the clip's length"), std::string::npos) << errors[0].text();
        errors.clear();
        EXPECT_FALSE(library.load("absent", errors));
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].text().find("cannot open"), std::string::npos);
        errors.clear();
        EXPECT_FALSE(library.load("../anim/animations/door", errors)) << "names stay inside the folder";
    }
    std::vector<LoadError> errors;
    auto a = library.load("door", errors);
    auto b = library.load("door", errors);
    EXPECT_TRUE(errors.empty());
    // Addresses are compared, not contents: reading the file twice would give equal data but two
    // objects.
    EXPECT_EQ(a.get(), b.get()) << "one controller shared by every animator that names it";
}

TEST(AnimationClip, TracksInterpolateLinearlyAndRotationsTakeTheShortWay) {
    ClipTrack position;
    // The gaps are uneven, 1 s and 2 s, so the fraction must come from the segment's own length: t
    // = 2 is halfway from 1 to 3 and y is 2. Times before the first key or after the last hold
    // that key.
    position.times = {0, 1, 3};
    position.values = {Vec4(0, 0, 0, 0), Vec4(10, 0, 0, 0), Vec4(10, 4, 0, 0)};
    const std::pair<float, Vec4> samples[] = {
        {-1, {0, 0, 0, 0}}, {0.25f, {2.5f, 0, 0, 0}}, {1, {10, 0, 0, 0}}, {2, {10, 2, 0, 0}}, {9, {10, 4, 0, 0}}};
    for (const auto& [t, expected] : samples) {
        const Vec4 v = sampleTrack(position, AnimatedProperty::Kind::Position, t);
        EXPECT_NEAR(glm::distance(v, expected), 0, 1e-5f) << "t = " << t;
    }
    // 350 degrees to 10 degrees of yaw: halfway is 0, not 180.
    const Quat a = quatFromEuler({0, 350, 0}), b = quatFromEuler({0, 10, 0});
    // A quaternion and its negative are the same rotation, so the blend has to bring both to the
    // same side first. With half angles of 175 and 5 degrees the w parts are about -1 and 1, and
    // averaged as they stand they would cancel.
    const Vec4 mid = blendProperty({a.x, a.y, a.z, a.w}, {b.x, b.y, b.z, b.w}, AnimatedProperty::Kind::Rotation, 0.5f);
    // The Vec4 keeps w last, while the Quat constructor takes it first.
    const Vec3 euler = eulerFromQuat(Quat(mid.w, mid.x, mid.y, mid.z));
    // Yaw just below 360 is as close to 0 as yaw just above it, so the smaller distance is taken.
    EXPECT_NEAR(std::min(euler.y, 360 - euler.y), 0, 0.01f);
}

} // namespace
