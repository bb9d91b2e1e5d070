// Trigger entries: once per collider that starts overlapping, colliders already inside a volume
// that appears or is switched on, several colliders of one object, disabled and inactive
// colliders, the order of several entries in one step.
#include "platform/physics/rigidbody.h"
#include "platform/scene/component_class.h"
#include "tests/physics/physics_fixture.h"
#include "tests/support/captures.h"

#include <gtest/gtest.h>

using namespace physics_testing;

namespace {

// Scene-file side of the recorder: collects entries into a log every test can read.
std::vector<std::string> g_probeLog;
struct TriggerProbe : Component {
    // The collider's class is part of the line because one object may carry several; the two
    // Mutant entries below differ in nothing else.
    void onTriggerEnter(Collider& other) override {
        g_probeLog.push_back(gameObject().name() + " <- " + other.gameObject().name() + ":" +
                             other.className());
    }
};
LAB_COMPONENT(TriggerProbe);

class TriggerTest : public PhysicsTest {
protected:
    // The log belongs to the file, not to the fixture, so lines from one test would still be there
    // in the next unless they are cleared here.
    TriggerTest() { g_probeLog.clear(); }
};

TEST_F(TriggerTest, ASceneThatLoadsReportsEverythingAlreadyInsideInLoadOrder) {
    tw.boot();
    ASSERT_TRUE(tw.scenes().loadImmediate("Triggers"));
    frames(1); // the scene joins the world at the end of this frame
    EXPECT_TRUE(g_probeLog.empty()) << "entries wait for a physics step";
    frames(1);
    // The two crates stand on either side of the Mutant's pair, so a list sorted by object name or
    // by collider class would not match.
    const std::vector<std::string> expected = {
        "Volume <- CrateA:BoxCollider",
        "Volume <- Mutant:CapsuleCollider",
        "Volume <- Mutant:SphereCollider",
        "Volume <- CrateB:BoxCollider",
    };
    EXPECT_EQ(g_probeLog, expected) << "disabled, inactive, trigger and outside colliders say nothing";
    frames(30);
    EXPECT_EQ(g_probeLog.size(), expected.size()) << "staying inside is not entering again";
    GameObject* crate = world().findByName("CrateA");
    // The crate is moved through its transform while it stays in the volume, so a new position
    // must not be taken for a new collider.
    crate->transform().setPosition(crate->transform().position() + Vec3(0.2f, 0, 0));
    frames(1);
    EXPECT_EQ(g_probeLog.size(), expected.size()) << "moving about inside is not entering again";

    // Switched on and activated inside: they enter now.
    g_probeLog.clear();
    world().findByName("Switched")->getComponent<SphereCollider>().setEnabled(true);
    for (const auto& o : world().objects())
        if (o->name() == "Asleep") o->setActive(true);
    frames(1);
    EXPECT_EQ(g_probeLog, (std::vector<std::string>{"Volume <- Switched:SphereCollider",
                                                    "Volume <- Asleep:SphereCollider"}));
}

TEST_F(TriggerTest, AVolumeWithLayersReportsOnlyColliderOnThem) {
    GameObject& volume = boxObject("Volume", {0, 0, 0}, {2, 2, 2}, true);
    BoxCollider& box = volume.getComponent<BoxCollider>();
    // Set before the first frame, so the crate and the body, both inside from the start, are
    // already filtered when the volume first looks.
    box.triggerLayers = {8};
    recorder(volume);
    recorder(boxObject("Crate", {0.3f, 0, 0}, {0.5f, 0.5f, 0.5f})); // layer 0
    // Starts 5 m away so that the first check sees the others alone, and its later arrival is a
    // real entry.
    GameObject& runner = boxObject("Runner", {-5, 0, 0}, {0.5f, 0.5f, 0.5f});
    runner.setLayer(8);
    recorder(runner);
    GameObject& body = boxObject("Body", {0, 0.4f, 0}, {0.3f, 0.3f, 0.3f});
    // With gravity off the body stays inside the volume for the whole test, so a missing entry can
    // be put down to its layer.
    body.addComponent<Rigidbody>().useGravity = false;
    recorder(body);
    frames(1);
    EXPECT_TRUE(log.empty()) << "neither the crate nor the body is on layer 8";
    runner.transform().setPosition({0, 0, 0});
    frames(1);
    // The filter belongs to the volume, but a pair that passes it is still told to both objects.
    EXPECT_EQ(log, (std::vector<std::string>{"Volume <- Runner", "Runner <- Volume"}));
    // Out-of-range numbers are said and add nothing; an empty list is every layer again.
    log.clear();
    // The capture has to exist before the collider is switched back on, or the message about layer
    // 40 could be missed.
    testing_support::LogCapture capture;
    box.triggerLayers = {40};
    // Switching off and on makes the volume appear again, so the colliders already inside are
    // tried against the changed list.
    box.setEnabled(false);
    box.setEnabled(true);
    frames(1);
    EXPECT_TRUE(log.empty()) << "layer 40 is no layer";
    EXPECT_NE(capture.joined().find("triggerLayers: 40"), std::string::npos) << capture.joined();
    box.triggerLayers.clear();
    box.setEnabled(false);
    box.setEnabled(true);
    frames(1);
    // Three colliders times two sides. The runner counts again because the volume reappeared,
    // though it had entered before.
    EXPECT_EQ(log.size(), 6u) << "crate, runner and body enter, each seen from both sides";
}

TEST_F(TriggerTest, EntersOnceAndAgainAfterLeaving) {
    GameObject& volume = boxObject("Volume", {0, 0, 0}, {2, 2, 2}, true);
    Recorder& volumeLog = recorder(volume);
    GameObject& crate = boxObject("Crate", {-5, 0, 0}, {0.5f, 0.5f, 0.5f});
    Recorder& crateLog = recorder(crate);
    // The crate has no rigid body: it is moved by its transform, 0.1 m a step, through the volume.
    for (int i = 0; i < 100; ++i) {
        // The half widths add up to 1 + 0.25, so the overlap lasts from about x = -1.2 to 1.2,
        // some 25 steps, and must give one entry. The last position is x = 4.9, well outside,
        // which the second entry below depends on.
        crate.transform().setPosition({-5 + 0.1f * float(i), 0, 0});
        frames(1);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"Volume <- Crate", "Crate <- Volume"}))
        << "one entry, seen from both sides";
    ASSERT_EQ(volumeLog.others.size(), 1u);
    // The hook is handed the other side's collider, not the receiver's own.
    EXPECT_EQ(volumeLog.others[0], crate.tryGetComponent<BoxCollider>());
    EXPECT_EQ(crateLog.others[0], volume.tryGetComponent<BoxCollider>());
    // Back in from the far side.
    log.clear();
    // A single jump from 4.9 to 0.5: an entry needs an overlap at the step, not a path through the
    // volume's side.
    crate.transform().setPosition({0.5f, 0, 0});
    frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"Volume <- Crate", "Crate <- Volume"}));
}

TEST_F(TriggerTest, AVolumeSwitchedOnReportsWhatIsInsideEveryTime) {
    GameObject& a = boxObject("A", {0.5f, 0, 0}, {0.5f, 0.5f, 0.5f});
    GameObject& b = boxObject("B", {-0.5f, 0, 0}, {0.5f, 0.5f, 0.5f});
    (void)a;
    (void)b;
    GameObject& volume = object("Volume");
    recorder(volume);
    BoxCollider& trigger = box(volume, {3, 3, 3}, true);
    frames(1);
    // The log is not cleared in this test, so the counts add up: 2 entries, then 4, then 6.
    EXPECT_EQ(log, (std::vector<std::string>{"Volume <- A", "Volume <- B"}));
    trigger.setEnabled(false);
    // Nothing may be logged while the trigger is off; such an entry would appear in the longer
    // list below.
    frames(5);
    trigger.setEnabled(true);
    frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"Volume <- A", "Volume <- B", "Volume <- A", "Volume <- B"}));
    // Switched off and on again within one frame still counts as appearing again.
    trigger.setEnabled(false);
    // No step runs between the two calls, so the off state cannot be noticed by comparing one step
    // with the next.
    trigger.setEnabled(true);
    frames(1);
    EXPECT_EQ(log.size(), 6u);
}

TEST_F(TriggerTest, EntriesOfOneStepComeInRegistrationOrderWhateverTheNames) {
    GameObject& volume = boxObject("Volume", {0, 0, 0}, {4, 4, 4}, true);
    recorder(volume);
    // Made in the order C, A, B; all arrive in the same step.
    std::vector<GameObject*> movers;
    for (const char* name : {"C", "A", "B"})
        movers.push_back(&boxObject(name, {10, 0, 0}, {0.5f, 0.5f, 0.5f}));
    // Runs once with the three outside at x = 10, so that what follows is an arrival and not the
    // volume's first look.
    frames(1);
    // They land at x = -1, 0 and 1, inside the volume's half width of 2, before the next step
    // runs.
    for (std::size_t i = 0; i < movers.size(); ++i)
        movers[i]->transform().setPosition({float(i) - 1, 0, 0});
    frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"Volume <- C", "Volume <- A", "Volume <- B"}));
}

TEST_F(TriggerTest, TwoCollidersOfOneObjectAreTwoEntriesOnOrOffARigidBody) {
    for (bool withBody : {false, true}) {
        SCOPED_TRACE(withBody ? "rigid body" : "no rigid body");
        log.clear();
        GameObject& mutant = object("Mutant", {0, 20, 0});
        // Kinematic, so the mutant stays at y = 20 beside the blast instead of falling away.
        if (withBody) mutant.addComponent<Rigidbody>().isKinematic = true;
        box(mutant, {0.5f, 0.5f, 0.5f});
        GameObject& head = object("Head");
        head.transform().setParent(&mutant.transform(), false);
        head.transform().setLocalPosition({0, 0.5f, 0});
        box(head, {0.3f, 0.3f, 0.3f});
        // Added after the head's box on purpose: the expected order Mutant, Head, Mutant would
        // fail if entries were grouped by object or by body.
        box(mutant, {0.2f, 0.2f, 0.2f}).setCenter({0.4f, 0, 0});
        frames(1);
        // An explosion appears around it.
        GameObject& blast = object("Blast", {0, 20, 0});
        Recorder& r = recorder(blast);
        auto& sphere = blast.addComponent<SphereCollider>();
        // Made a trigger before a frame runs on it, so the step sees a volume and not a solid
        // ball.
        sphere.setTrigger(true);
        sphere.setRadius(2);
        frames(1);
        ASSERT_EQ(r.others.size(), 3u);
        EXPECT_EQ(r.others[0]->gameObject().name(), "Mutant");
        // Even with the body on the parent, the entry carries the child's own collider, so its
        // object is the head.
        EXPECT_EQ(r.others[1]->gameObject().name(), "Head");
        EXPECT_EQ(r.others[2]->gameObject().name(), "Mutant");
        // Equal names are not enough: the first and third must be different colliders, not one
        // reported twice.
        EXPECT_NE(r.others[0], r.others[2]);
        // The second pass builds at the same place, so leftovers from the first would add entries
        // to its blast.
        world().destroy(mutant);
        world().destroy(blast);
        frames(1);
    }
}

// A volume that switches itself off on its first entry, as an attack volume does.
struct OneShot : Component {
    int hits = 0;
    void onTriggerEnter(Collider&) override {
        ++hits;
        // Runs while the step's entries are still being handed out, so the rest of them must be
        // checked against the new state and not just read from a list made earlier.
        gameObject().getComponent<BoxCollider>().setEnabled(false);
    }
};

TEST_F(TriggerTest, AVolumeSwitchedOffByItsOwnEntryHearsNoMoreOfThatStep) {
    GameObject& volume = boxObject("Attack", {0, 0, 0}, {1, 1, 1}, true);
    OneShot& shot = volume.addComponent<OneShot>();
    boxObject("Player", {10, 0, 0}, {0.5f, 0.5f, 0.5f});
    GameObject& other = boxObject("Other", {10, 0, 0}, {0.5f, 0.5f, 0.5f});
    Recorder& otherLog = recorder(other);
    frames(1);
    // Both objects are moved before one frame, so their two entries fall in the same step. At x =
    // 0 and 0.2 both overlap the volume, whose half width is 0.5.
    world().findByName("Player")->transform().setPosition({0, 0, 0});
    other.transform().setPosition({0.2f, 0, 0});
    frames(1);
    // A second call in that step would make this 2. The ten frames after it check that the entry
    // withheld from the other object is not delivered late.
    EXPECT_EQ(shot.hits, 1);
    EXPECT_TRUE(otherLog.others.empty()) << "the switched-off volume reports nothing to the second collider";
    frames(10);
    EXPECT_EQ(shot.hits, 1);
}

struct Throws : Component {
    // No object in the test carries this tag, so the lookup fails inside the hook.
    void onTriggerEnter(Collider&) override { world().requireWithTag("NoSuchTag"); }
};

TEST_F(TriggerTest, AFailingHookIsLoggedAndTheOthersStillRun) {
    testing_support::LogCapture logs;
    GameObject& volume = boxObject("Volume", {0, 0, 0}, {2, 2, 2}, true);
    // Added ahead of the recorder on the same object, so the failure must not cut off the
    // components that come after it.
    volume.addComponent<Throws>();
    recorder(volume);
    boxObject("Crate", {0, 0, 0}, {0.5f, 0.5f, 0.5f});
    frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"Volume <- Crate"}));
    // The message has to name the object, the component and the hook, so a failure can be traced
    // to its source.
    EXPECT_TRUE(logs.contains("Volume Throws.onTriggerEnter")) << logs.joined();
}

TEST_F(TriggerTest, DisabledHooksAndTriggerPairsHearNothing) {
    GameObject& volume = boxObject("Volume", {0, 0, 0}, {2, 2, 2}, true);
    // The component is switched off but the volume's collider stays on, so the silence comes from
    // the hook's side.
    recorder(volume).setEnabled(false);
    GameObject& second = boxObject("Second", {0, 0, 0}, {1, 1, 1}, true);
    Recorder& secondLog = recorder(second);
    boxObject("Crate", {0, 0, 0}, {0.5f, 0.5f, 0.5f});
    frames(2);
    EXPECT_EQ(log, (std::vector<std::string>{"Second <- Crate"})) << "a disabled component is not called";
    // Second lies wholly inside Volume. If trigger pairs counted, it would have heard from Volume
    // as well as from the crate.
    EXPECT_EQ(secondLog.others.size(), 1u) << "two volumes do not enter each other";
}

} // namespace
