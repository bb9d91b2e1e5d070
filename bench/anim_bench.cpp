// Animation: one frame of many animators, each walking, with cross-fades under way.
#include <benchmark/benchmark.h>

#include "platform/anim/animation_library.h"
#include "platform/anim/animation_system.h"
#include "platform/anim/animator.h"
#include "platform/core/world.h"

using namespace engine;

namespace {

// A mutant-like rig: a looping walk that moves two limbs and the body, an attack pose, and a
// transition on "attack".
constexpr const char* kRig = R"({
  "parameters": { "attack": false },
  "clips": {
    "Walk": { "length": 1, "loop": true, "tracks": [
      { "path": "Body", "position": [[0, 0, 1, 0], [0.5, 0, 1.05, 0], [1, 0, 1, 0]] },
      { "path": "Body/ArmL", "rotation": [[0, 30, 0, 0], [0.5, -30, 0, 0], [1, 30, 0, 0]] },
      { "path": "Body/ArmR", "rotation": [[0, -30, 0, 0], [0.5, 30, 0, 0], [1, -30, 0, 0]] } ] },
    "Attack": { "length": 0.8, "loop": true, "tracks": [
      { "path": "Body/ArmL", "rotation": [[0, -80, 0, 0], [0.4, 20, 0, 0], [0.8, -80, 0, 0]] },
      { "path": "Body/ArmR", "rotation": [[0, -80, 0, 0], [0.4, 20, 0, 0], [0.8, -80, 0, 0]] } ] }
  },
  "layers": [ { "default": "Walk",
    "states": { "Walk": { "clip": "Walk" }, "Attack": { "clip": "Attack" } },
    "transitions": [ { "from": "Walk", "to": "Attack", "when": { "attack": true }, "duration": 0.2 },
                     { "from": "Attack", "to": "Walk", "when": { "attack": false }, "duration": 0.2 } ] } ]
})";

void BM_AnimatorUpdate(benchmark::State& state) {
    const int count = int(state.range(0));
    std::vector<LoadError> errors;
    // The rig is parsed once from kRig and shared by every animator, so parsing stays out of the
    // timed loop. A parse that yields no rig skips the benchmark with the joined errors.
    AnimatorControllerRef rig{AnimatorController::parse("rig", "bench", kRig, errors), "bench", 0};
    if (!rig) {
        state.SkipWithError(joinErrors(errors).c_str());
        return;
    }
    World world;
    world.addSystem<AnimationSystem>(std::make_shared<AnimationLibrary>("."));
    Scene& scene = world.createScene("Bench", 0);
    std::vector<Animator*> animators;
    for (int i = 0; i < count; ++i) {
        GameObject& o = world.createObject("Mutant", &scene);
        GameObject& body = world.createObject("Body", &scene);
        body.transform().setParent(&o.transform());
        // The arms go under Body, and Body under the animated object, because the tracks in kRig
        // address them as "Body", "Body/ArmL" and "Body/ArmR". Rename or reparent one here and its
        // track path has to change too.
        for (const char* arm : {"ArmL", "ArmR"}) world.createObject(arm, &scene).transform().setParent(&body.transform());
        animators.push_back(&o.addComponent<Animator>());
        animators.back()->setController(rig);
    }
    int frame = 0;
    for (auto _ : state) {
        // A tenth of them switch every few frames, so some fade at any time.
        ++frame;
        // With 100 animators, ten are set per frame. Frame 23 sets animators 3, 13 up to 93, and
        // 23 / 10 = 2 is even, so they get true; at frame 33 the same ten get false. Each animator
        // is thus set once in ten frames, with the value alternating.
        for (int i = frame % 10; i < count; i += 10) animators[std::size_t(i)]->setBool("attack", (frame / 10) % 2 == 0);
        world.runFrame(1.0f / 60);
    }
    // The inverted rate gives time per animator per frame: a 50 us frame with 100 animators reads
    // as 0.5 us. It covers the whole loop body, setBool calls included.
    state.counters["per_animator"] = benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate |
                                                                           benchmark::Counter::kInvert);
}
BENCHMARK(BM_AnimatorUpdate)->Arg(100)->Unit(benchmark::kMicrosecond);

} // namespace
