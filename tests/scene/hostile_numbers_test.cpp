// Numbers a hostile or careless file can hold, and JSON shaped to exhaust the stack: each is
// refused where it is read, with the file, line, object, component and field.
#include <gtest/gtest.h>

#include "platform/scene/scene_file.h"

using namespace engine;

namespace {

std::string errorsOf(const std::string& component) {
    const std::string text = "{\n\"objects\": [\n{ \"name\": \"Crate\", \"components\": [\n" + component + "\n] }\n]\n}\n";
    std::vector<LoadError> errors;
    auto file = SceneFile::parse("hostile.scene.json", text, errors);
    if (file) {
        BuildOptions options;
        EXPECT_FALSE(buildScene(file, options, errors).has_value()) << component;
    }
    return joinErrors(errors);
}

// `value` is raw JSON, pasted in without quotes, so it can be a list or a number that no C++ int
// or float could hold. `reason` is a piece of the expected message, not the whole.
struct BadNumber {
    const char* type;
    const char* field;
    const char* value;
    const char* reason;
};

TEST(HostileNumbers, EachIsRefusedWithItsFileLineObjectComponentAndField) {
    // The values sit near type limits: 3.5e38 is just above the largest float (about 3.4e38),
    // 2147483648 is one above the largest 32-bit int and -2147483649 one below the smallest. All
    // of them fit a double, so the JSON itself is valid and the refusal has to come from reading
    // the field. A float could hold 2147483648 too, so for "radius" it is the field's range that
    // refuses it.
    const BadNumber cases[] = {
        {"BoxCollider", "center", "[0, 3.5e38, 0]", "out of range"},
        {"BoxCollider", "center", "[-1e308, 0, 0]", "out of range"},
        {"BoxCollider", "size", "[1, 0, 1]", "must be above 0"},
        {"SphereCollider", "radius", "-1", "must be above 0"},
        {"SphereCollider", "radius", "2147483648", "out of range"},
        {"ParticleSystem", "startBurst", "2147483647", "out of range"},
        {"ParticleSystem", "maxParticles", "0", "must be from 1 to"},
        {"AudioSource", "spatialBlend", "1e12", "out of range"},
        {"Light", "range", "-2", "must be above 0"},
        {"Rigidbody", "mass", "-2147483649", "out of range"},
        {"Button", "argument", "1e308", "out of range"},
        {"Button", "argument", "2147483648", "out of range"},
    };
    for (const BadNumber& c : cases) {
        const std::string component =
            std::string("{ \"type\": \"") + c.type + "\", \"" + c.field + "\": " + c.value + " }";
        const std::string errors = errorsOf(component);
        const std::string where = std::string("hostile.scene.json:4: object \"Crate\" component \"") + c.type +
                                  "\" field \"" + c.field + "\"";
        EXPECT_NE(errors.find(where), std::string::npos) << component << "\n" << errors;
        EXPECT_NE(errors.find(c.reason), std::string::npos) << component << "\n" << errors;
    }
}

// The other side of the table above: limits drawn too tight would fail here. A "startBurst" of 0
// is fine, although "maxParticles" of 0 is not.
TEST(HostileNumbers, NumbersInRangeStillLoad) {
    std::vector<LoadError> errors;
    auto file = SceneFile::parse("fine.scene.json", R"({ "objects": [ { "name": "Crate", "position": [999999, -5, 0.5],
        "components": [ { "type": "BoxCollider", "size": [0.01, 2, 3] }, { "type": "ParticleSystem", "startBurst": 0 } ] } ] })",
                                 errors);
    ASSERT_TRUE(file) << joinErrors(errors);
    BuildOptions options;
    EXPECT_TRUE(buildScene(file, options, errors).has_value()) << joinErrors(errors);
}

TEST(HostileJson, NestingBeyondTheLimitIsAClearErrorNotAStackOverflow) {
    // Lists and objects both nest, so both are tried. The text never closes its brackets, yet the
    // error must be about depth, so the parser has to stop at the limit and not run on to the end
    // of the input.
    for (const char* open : {"[", "{\"a\":"}) {
        std::string text;
        for (int i = 0; i < 200000; ++i) text += open;
        const JsonParseResult parsed = parseJson(text);
        EXPECT_FALSE(parsed.ok);
        EXPECT_NE(parsed.error.find("nested deeper than"), std::string::npos) << parsed.error;
        EXPECT_EQ(parsed.errorLine, 1);
    }
    // Unlike 1e308, 1e999 does not fit a double either, so the parser refuses it before any field
    // is looked at.
    const JsonParseResult overflow = parseJson("{\n\"a\": [1, 1e999]\n}");
    EXPECT_EQ(overflow.error, "number overflow parsing '1e999'");
    EXPECT_EQ(overflow.errorLine, 2);
    // The limit is inclusive: exactly kMaxJsonDepth levels still parse.
    std::string fine;
    for (int i = 0; i < kMaxJsonDepth; ++i) fine += "[";
    for (int i = 0; i < kMaxJsonDepth; ++i) fine += "]";
    EXPECT_TRUE(parseJson(fine).ok);
}

TEST(HostileJson, AMillionLevelTreeIsTornDownWithoutRecursion) {
    // Trees can also be made in code (copies, tests); their teardown must not recurse either.
    JsonNode root(JsonNode::Kind::Array);
    // `at` follows the newest node down. A node's list gets one item and is not grown again, so
    // the addresses above `at` stay valid.
    JsonNode* at = &root;
    for (int i = 0; i < 1000000; ++i) {
        at->items.emplace_back(JsonNode::Kind::Array);
        at = &at->items.back();
    }
    { JsonNode gone = std::move(root); }
    // Getting here is the check. The tree dies at the end of the inner block, where a destructor
    // calling itself a million levels deep would exhaust the stack.
    SUCCEED();
}

} // namespace

#include "platform/services/deployment.h"

namespace {

TEST(HostileDeployment, AdDurationsBeyondAnHourAreRefusedWithTheirLine) {
    // An interstitial of 1e308 s once held the game for good.
    for (const char* key : {"interstitialSeconds", "rewardedSeconds", "latency"}) {
        std::string error;
        const std::string text = std::string("{\n\"ads\": {\"local\": {\n\"") + key + "\": 1e308}}}";
        EXPECT_FALSE(parseDeployment("deploy.json", text, error)) << key;
        EXPECT_EQ(error, std::string("deploy.json:3: \"ads.local.") + key + "\" is a number of seconds, from 0 to 3600");
    }
    std::string error;
    // The upper bound belongs to the range: 3600 is accepted.
    EXPECT_TRUE(parseDeployment("deploy.json", R"({"ads": {"local": {"interstitialSeconds": 3600}}})", error)) << error;
}

} // namespace
