// Animators in scene files: controllers named by scene data, and clip events checked against
// the operations of their object's components when the scene loads.
#include <gtest/gtest.h>

#include "platform/anim/animator.h"
#include "platform/core/world.h"
#include "tests/anim/anim_hooks.h"
#include "tests/support/test_world.h"

using namespace engine;

namespace {

class AnimationLoadTest : public ::testing::Test {
protected:
    // The list of calls is shared by the whole process, so calls left by an earlier test would
    // otherwise be counted here.
    void SetUp() override { anim_test::calls().clear(); }
    testing_support::TestWorld test{testing_support::fixturePath("anim")};

    // Builds a scene that must be refused and returns its errors. The build list has to be read
    // first; its errors go to a list of their own, so the returned ones come from the scene alone.
    std::vector<LoadError> buildErrors(const char* scene) {
        std::vector<LoadError> errors;
        std::vector<LoadError> list;
        EXPECT_TRUE(test.scenes().readBuildList(list)) << joinErrors(list);
        EXPECT_FALSE(test.scenes().build(scene, errors)) << scene << " should not load";
        return errors;
    }
};

TEST_F(AnimationLoadTest, GoodSceneLoadsAndItsEventsCallTheHooks) {
    std::vector<LoadError> errors;
    ASSERT_TRUE(test.scenes().loadBootScene(errors)) << joinErrors(errors);
    test.run().frames(1);
    GameObject* mutant = test.world().findByName("Mutant");
    ASSERT_TRUE(mutant);
    Animator& a = mutant->getComponent<Animator>();
    ASSERT_TRUE(a.controller());
    EXPECT_EQ(a.controller()->name, "mutant");
    a.setBool("attack", true);
    // The clip repeats every second, with Begin at 0.2 and Tick at 0.9. Stopping at 2.3 s leaves a
    // margin after the fifth call and ends well before the next Tick at 2.9.
    test.run().seconds(2.3); // events at 0.2, 0.9, 1.2, 1.9 and 2.2 s
    EXPECT_EQ(anim_test::calls(), (std::vector<std::string>{"Begin", "Tick", "Begin", "Tick", "Begin"}));
}

// The error's own fields point to the Animator in the scene file, while the message names the
// controller file and the line of the event.
TEST_F(AnimationLoadTest, EventNamingAMissingOperationFailsTheLoadWithBothPlaces) {
    const std::vector<LoadError> errors = buildErrors("BadEvent");
    ASSERT_EQ(errors.size(), 1u) << joinErrors(errors);
    const LoadError& e = errors[0];
    EXPECT_NE(e.file.find("BadEvent.scene.json"), std::string::npos) << e.text();
    EXPECT_EQ(e.line, 7) << e.text();
    EXPECT_EQ(e.object, "Mutant");
    EXPECT_EQ(e.component, "Animator");
    EXPECT_NE(e.message.find("misspelt.json:9"), std::string::npos) << e.text();
    EXPECT_NE(e.message.find("calls \"SetToChse\", which no component of this object has"), std::string::npos)
        << e.text();
}

// Nothing is spawned here: the misspelt operation has to be found by the build itself, inside the
// template.
TEST_F(AnimationLoadTest, TemplatesThatFieldsSpawnAreCheckedToo) {
    const std::vector<LoadError> errors = buildErrors("BadEventInTemplate");
    ASSERT_EQ(errors.size(), 1u) << joinErrors(errors);
    EXPECT_NE(errors[0].text().find("SetToChse"), std::string::npos) << errors[0].text();
    EXPECT_EQ(errors[0].line, 5) << errors[0].text();
}

TEST_F(AnimationLoadTest, OtherAnimatorProblemsFailTheLoad) {
    struct Case {
        const char* scene;
        std::vector<const char*> expected; // one text per error, in order
    };
    // Errors are matched by position. For BadController, a controller file's own error comes
    // before the error of the Animator that names it.
    const Case cases[] = {
        {"BadArgument", {"Hooks.Count takes an int, the event gives a string"}},
        {"BadController",
         {"broken.json:4: clip \"Bad\": a key lies beyond the clip's length",
          "object \"A\" component \"Animator\" field \"controller\": the animation controller \"broken\" cannot be used",
          "object \"B\" component \"Animator\" field \"controller\"", "no_such_controller.json: cannot open",
          "object \"C\" component \"Animator\""}},
        {"MissingChild", {"animates \"Panel\", which this object does not have"}},
    };
    for (const Case& c : cases) {
        const std::vector<LoadError> errors = buildErrors(c.scene);
        // Must stop the test on a mismatch, because the loop below indexes the expected texts by
        // error number.
        ASSERT_EQ(errors.size(), c.expected.size()) << c.scene << "\n" << joinErrors(errors);
        for (std::size_t i = 0; i < errors.size(); ++i)
            EXPECT_NE(errors[i].text().find(c.expected[i]), std::string::npos) << c.scene << ": " << errors[i].text();
    }
}

// One faulty copy is enough to refuse the whole scene, but the error must name that copy only.
TEST_F(AnimationLoadTest, EventTargetsMustBeChildrenWithTheOperation) {
    const std::vector<LoadError> errors = buildErrors("BadTarget");
    ASSERT_EQ(errors.size(), 1u) << joinErrors(errors);
    EXPECT_EQ(errors[0].object, "Unarmed") << "the copy with the child loads";
    EXPECT_NE(errors[0].message.find("calls \"Begin\" on \"Weapon\", which this object does not have"),
              std::string::npos)
        << errors[0].text();
}

} // namespace
