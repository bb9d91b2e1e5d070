// Objects and components: the two start-up steps, hooks of disabled components, activation,
// removal at the end of the frame, lookups and their errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/scene/component_class.h"
#include "tests/support/captures.h"

using namespace engine;

namespace {

// Steps a World by hand, one runFrame at a time, and checks which component hooks ran and in what
// order. Recorder components append "label.hook" to this one list, which lives outside the world,
// so the events can still be read when their object is gone. Objects enter through createObject or
// as a detached batch given to attach. Several tests clear the list midway, so that the later
// comparison sees just what followed.
std::vector<std::string> g_events;

// The label is read as a hook runs, so an event recorded before recorder() has set it would carry
// the "?".
struct Recorder : Component {
    std::string label = "?";
    void onCreate() override { g_events.push_back(label + ".create"); }
    void onStart() override { g_events.push_back(label + ".start"); }
    void onFrame() override { g_events.push_back(label + ".frame"); }
    void onPhysicsStep() override { g_events.push_back(label + ".physics"); }
    void onEnable() override { g_events.push_back(label + ".enable"); }
    void onDisable() override { g_events.push_back(label + ".disable"); }
    void onDestroy() override { g_events.push_back(label + ".destroy"); }
};

// A singleton that registers on creation, and a reader that needs it when it starts.
struct Registry : Component {
    // Shared by the whole program and not tied to one world, so a value left by one test would
    // reach the next; the fixture resets it.
    static inline Registry* instance = nullptr;
    void onCreate() override { instance = this; }
};
// Looks once, at its start step, and keeps the answer, so a test can tell later whether the
// singleton was there at that moment.
struct NeedsRegistry : Component {
    bool sawRegistry = false;
    void onStart() override { sawRegistry = Registry::instance != nullptr; }
};

struct Throws : Component {
    int frames = 0;
    void onFrame() override {
        // Counted before the lookup that throws, so the number tells how often the hook was
        // entered, even though no call reaches its end.
        ++frames;
        world().requireWithTag("NoSuchTag");
    }
};

// Makes an object that belongs to no world yet. Components can be added to it, but their creation
// step waits until attach takes the object in.
std::unique_ptr<GameObject> detached(std::string name) { return std::make_unique<GameObject>(std::move(name)); }

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_events.clear();
        Registry::instance = nullptr;
        scene = &world.createScene("Test", 0);
    }
    // The object keeps the component; the caller gets a reference that is good only as long as
    // that component lives.
    Recorder& recorder(GameObject& o, std::string label) {
        auto& r = o.addComponent<Recorder>();
        r.label = std::move(label);
        return r;
    }
    World world;
    Scene* scene = nullptr;
};

TEST_F(LifecycleTest, StartStepSeesEverySingletonOfItsLoad) {
    // The reader comes first in the load, the singleton last: the start step still sees it.
    std::vector<std::unique_ptr<GameObject>> load;
    load.push_back(detached("Reader"));
    auto& reader = load.back()->addComponent<NeedsRegistry>();
    load.push_back(detached("Singleton"));
    load.back()->addComponent<Registry>();
    EXPECT_EQ(Registry::instance, nullptr) << "a detached component is not created yet";
    // The move hands over the pointers and leaves the objects where they are in memory, so the
    // reader reference taken above can still be used below.
    world.attach(std::move(load), *scene);
    EXPECT_NE(Registry::instance, nullptr) << "creation steps run as the load joins the world";
    EXPECT_FALSE(reader.sawRegistry) << "start steps wait for the next frame";
    world.runFrame(1.0f / 60);
    EXPECT_TRUE(reader.sawRegistry);
}

TEST_F(LifecycleTest, HookOrderAcrossALoadAndTheFirstFrame) {
    std::vector<std::unique_ptr<GameObject>> load;
    load.push_back(detached("A"));
    recorder(*load.back(), "a");
    load.push_back(detached("B"));
    recorder(*load.back(), "b");
    world.attach(std::move(load), *scene);
    world.runFrame(1.0f / 60);
    // Creation and enabling go object by object, so "b.create" follows "a.enable". Start, physics
    // and frame steps go phase by phase instead: both objects finish one before either begins the
    // next.
    const std::vector<std::string> expected = {"a.create", "a.enable", "b.create", "b.enable", "a.start",
                                               "b.start",  "a.physics", "b.physics", "a.frame", "b.frame"};
    EXPECT_EQ(g_events, expected);
}

TEST_F(LifecycleTest, DisabledComponentGetsNoFrameOrPhysicsCalls) {
    GameObject& o = world.createObject("O", scene);
    Recorder& r = recorder(o, "r");
    // Gets the start step over with, which is why the list expected at the end has "r.enable" but
    // no second "r.start".
    world.runFrame(1.0f / 60);
    r.setEnabled(false);
    // Cleared after the switch, so what setEnabled itself records is left out and the next frame
    // alone is judged.
    g_events.clear();
    world.runFrame(1.0f / 60);
    EXPECT_TRUE(g_events.empty());
    r.setEnabled(true);
    world.runFrame(1.0f / 60);
    const std::vector<std::string> expected = {"r.enable", "r.physics", "r.frame"};
    EXPECT_EQ(g_events, expected);
}

TEST_F(LifecycleTest, InactiveObjectIsCreatedWhenFirstActivated) {
    auto o = detached("Sleeper");
    o->setActive(false);
    recorder(*o, "s");
    // Taken while the pointer still holds the object; once moved into the load, o is null.
    GameObject& ref = *o;
    std::vector<std::unique_ptr<GameObject>> load;
    load.push_back(std::move(o));
    world.attach(std::move(load), *scene);
    world.runFrame(1.0f / 60);
    EXPECT_TRUE(g_events.empty());
    ref.setActive(true);
    // Creation and enabling run inside setActive itself, with no frame in between. The start step
    // is not among them yet.
    EXPECT_EQ(g_events, (std::vector<std::string>{"s.create", "s.enable"}));
    world.runFrame(1.0f / 60);
    EXPECT_EQ(g_events.back(), "s.frame");
}

TEST_F(LifecycleTest, DeactivatingAParentDisablesTheWholeSubtree) {
    GameObject& parent = world.createObject("Parent", scene);
    GameObject& child = world.createObject("Child", scene);
    child.transform().setParent(&parent.transform());
    recorder(child, "c");
    world.runFrame(1.0f / 60);
    g_events.clear();
    parent.setActive(false);
    // Two separate states: the child's own flag stays on, and it counts as inactive because its
    // parent is off.
    EXPECT_FALSE(child.activeInHierarchy());
    EXPECT_TRUE(child.activeSelf());
    world.runFrame(1.0f / 60);
    // The whole list is compared, so this also shows that the child got no physics or frame call
    // after its disable.
    EXPECT_EQ(g_events, (std::vector<std::string>{"c.disable"}));
    EXPECT_EQ(world.findByName("Child"), nullptr) << "lookups see active objects only";
}

TEST_F(LifecycleTest, RemovalWaitsForTheEndOfTheFrame) {
    GameObject& o = world.createObject("Doomed", scene);
    o.setTag("Mutante");
    recorder(o, "d");
    Ref<GameObject> ref(o);
    world.runFrame(1.0f / 60);
    // Takes effect in two stages: the object drops out of lookups at once, but it stays alive, and
    // references to it hold, until the coming frame ends.
    o.destroy();
    EXPECT_TRUE(ref) << "still there until the frame ends";
    EXPECT_EQ(world.findWithTag("Mutante"), nullptr) << "but no longer found";
    world.runFrame(1.0f / 60);
    EXPECT_FALSE(ref);
    EXPECT_EQ(g_events.back(), "d.destroy");
    EXPECT_EQ(world.objectCount(), 0u);
    // Going through a reference whose object is gone throws, so code that keeps a Ref over several
    // frames has to test it first.
    EXPECT_THROW(ref->name(), SceneDataError);
}

TEST_F(LifecycleTest, LookupsByTagAndName) {
    GameObject& a = world.createObject("A", scene);
    GameObject& b = world.createObject("B", scene);
    a.setTag("Mutante");
    b.setTag("Mutante");
    // With two objects under one tag, the single lookup gives the one that joined the tag first.
    EXPECT_EQ(world.findWithTag("Mutante"), &a);
    EXPECT_EQ(world.findAllWithTag("Mutante").size(), 2u);
    a.setTag("Player");
    // Retagging took the first object out of the old tag's list, so the second now leads it.
    EXPECT_EQ(world.findWithTag("Mutante"), &b);
    EXPECT_EQ(world.findWithTag("Player"), &a);
    b.setName("Renamed");
    EXPECT_EQ(world.findByName("Renamed"), &b);
    EXPECT_EQ(world.findByName("B"), nullptr);
    EXPECT_THROW(world.requireWithTag("GM"), SceneDataError);
    // The plain getter throws when the component is missing; tryGetComponentInChildren, used
    // further down, reports a miss as null.
    EXPECT_THROW(a.getComponent<Recorder>(), SceneDataError);
}

// Objects leave the lookups and their parent's children in any order (in constant time, so a
// huge child list goes in linear time) and the others keep the order they joined in.
TEST_F(LifecycleTest, LookupsKeepTheirOrderAsObjectsLeaveInAnyOrder) {
    GameObject& parent = world.createObject("Parent", scene);
    std::vector<GameObject*> children;
    for (int i = 0; i < 8; ++i) {
        children.push_back(&world.createObject("Child", scene));
        children.back()->setTag("Mutante");
        children.back()->transform().setParent(&parent.transform());
        recorder(*children.back(), "child" + std::to_string(i));
    }
    // Takes the first, one from the middle and the last of the eight, the places where unlinking
    // from a list differs. Children 1, 2, 3, 4 and 6 remain, in that order.
    for (int i : {0, 5, 7}) world.destroy(*children[std::size_t(i)]);
    world.runFrame(1.0f / 60);
    EXPECT_EQ(world.findByName("Child"), children[1]);
    const std::vector<GameObject*> left = world.findAllWithTag("Mutante");
    EXPECT_EQ(left, (std::vector<GameObject*>{children[1], children[2], children[3], children[4], children[6]}));
    EXPECT_EQ(parent.transform().children().size(), 5u);
    children[1]->setTag("Mutante"); // the same tag: nothing moves
    children[2]->setTag("Player");
    children[2]->setTag("Mutante"); // back again: it joins last
    EXPECT_EQ(world.findAllWithTag("Mutante"),
              (std::vector<GameObject*>{children[1], children[3], children[4], children[6], children[2]}));
    // Destroying the parent takes its five remaining children along, so the object count below
    // falls from six to zero.
    world.destroy(parent);
    world.runFrame(1.0f / 60);
    EXPECT_EQ(world.findByName("Child"), nullptr);
    EXPECT_TRUE(world.findAllWithTag("Mutante").empty());
    EXPECT_EQ(world.objectCount(), 0u);
}

TEST_F(LifecycleTest, ComponentsOnChildrenAreFoundDepthFirst) {
    GameObject& root = world.createObject("Root", scene);
    GameObject& child = world.createObject("Child", scene);
    GameObject& grandchild = world.createObject("Grandchild", scene);
    child.transform().setParent(&root.transform());
    grandchild.transform().setParent(&child.transform());
    Recorder& deep = recorder(grandchild, "deep");
    EXPECT_EQ(root.tryGetComponentInChildren<Recorder>(), &deep);
    // Switches off the middle of the chain. The grandchild's own flag is still on, yet the search
    // passes it by unless the argument true lets inactive objects in.
    child.setActive(false);
    EXPECT_EQ(root.tryGetComponentInChildren<Recorder>(), nullptr);
    EXPECT_EQ(root.tryGetComponentInChildren<Recorder>(true), &deep);
}

TEST_F(LifecycleTest, ALookupErrorAbandonsOnlyThatHookAndTheGameGoesOn) {
    // Must exist before the frames run, to catch the errors they log.
    testing_support::LogCapture log;
    GameObject& o = world.createObject("Broken", scene);
    // Added ahead of the "Fine" object, so the failing hook belongs to the earlier object and the
    // later one must still get its calls.
    auto& broken = o.addComponent<Throws>();
    recorder(world.createObject("Fine", scene), "fine");
    world.runFrame(1.0f / 60);
    world.runFrame(1.0f / 60);
    // Two entries in two frames: an error ends that one call and does not switch the component
    // off.
    EXPECT_EQ(broken.frames, 2);
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "fine.frame"), 2);
    // Guards the indexing of the first error below.
    ASSERT_FALSE(log.errors().empty());
    EXPECT_NE(log.errors()[0].find("Broken Throws.onFrame"), std::string::npos) << log.errors()[0];
    EXPECT_NE(log.errors()[0].find("NoSuchTag"), std::string::npos);
}

TEST_F(LifecycleTest, UnloadingASceneRemovesOnlyItsObjects) {
    Scene& other = world.createScene("Other", 1);
    recorder(world.createObject("Stays", scene), "stays");
    recorder(world.createObject("Goes", &other), "goes");
    world.runFrame(1.0f / 60);
    world.unloadScene(other);
    // The removal is finished by the end of this frame, so the lookups and the destroy event are
    // checked after it.
    world.runFrame(1.0f / 60);
    EXPECT_EQ(world.findScene("Other"), nullptr);
    EXPECT_NE(world.findByName("Stays"), nullptr);
    EXPECT_EQ(world.findByName("Goes"), nullptr);
    EXPECT_NE(std::find(g_events.begin(), g_events.end(), "goes.destroy"), g_events.end());
}

TEST_F(LifecycleTest, TimeScaleZeroStopsFrameTimeAndPhysics) {
    recorder(world.createObject("O", scene), "o");
    world.runFrame(1.0f / 60);
    world.setTimeScale(0);
    g_events.clear();
    const double before = world.time().time();
    world.runFrame(1.0f / 60);
    EXPECT_EQ(world.time().deltaTime(), 0.0f);
    EXPECT_EQ(world.time().time(), before);
    // Frame hooks go on at time scale 0 while physics steps stop, so a frame hook must cope with a
    // delta time of 0.
    EXPECT_EQ(g_events, (std::vector<std::string>{"o.frame"}));
}

} // namespace
