// The interface's share of a frame: layout, pointer routing and the 2D draw list of a
// phone-sized screen of widgets.
#include <benchmark/benchmark.h>

#include "platform/core/screen.h"
#include "platform/core/world.h"
#include "platform/input/input_system.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"

using namespace engine;

namespace {

// Half images, half labels of about 20 characters, in a grid; one finger held down.
void BM_UiFrame(benchmark::State& state) {
    // The screen is set outside the World, so it has to be in place before the first layout and is
    // put back at the end of the run.
    setScreen({2340, 1080, 2.75f});
    World world;
    auto& input = world.addSystem<InputSystem>();
    auto& ui = world.addSystem<UiSystem>(&input);
    GameObject& root = world.createObject("Canvas");
    root.addComponent<Canvas>();
    const int n = int(state.range(0));
    for (int i = 0; i < n; ++i) {
        GameObject& o = world.createObject("Widget" + std::to_string(i));
        o.transform().setParent(&root.transform());
        auto& rt = o.addComponent<RectTransform>();
        rt.setAnchor({0, 0});
        rt.setPivot({0, 0});
        // Ten widgets to a row: widget 23 is in column 3 and row 2, at (570, 200).
        rt.setPosition({float(i % 10) * 190, float(i / 10) * 100});
        rt.setSize({180, 90});
        if (i % 2) o.addComponent<Text>().setText("SAMPLES 12 KEYS 3 \xE2\x80\x99");
        else o.addComponent<Image>().setColor({1, 1, 1, 0.5f});
    }
    // No release is ever fed, so the finger stays down through the timed frames. The runFrame
    // below takes the press and the first layout out of the measurement.
    InputEvent down;
    down.type = InputEventType::FingerDown;
    down.position = {300, 300};
    input.feed(down);
    world.runFrame(1.0f / 60);
    std::size_t quads = 0;
    for (auto _ : state) {
        world.runFrame(1.0f / 60);
        quads = ui.drawList().quads.size();
    }
    state.counters["widgets"] = double(n);
    state.counters["quads"] = double(quads);
    // The rate is n * 1e-6 per iteration over the time, and kInvert turns it into microseconds per
    // widget. With 100 widgets and 50 us a frame it reports 0.5.
    state.counters["us_per_widget"] =
        benchmark::Counter(double(n) * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    setScreen({});
}
// Two sizes, so that us_per_widget shows whether the cost grows in step with the number of
// widgets.
BENCHMARK(BM_UiFrame)->Arg(100)->Arg(400);

} // namespace
