#pragma once
// Small components the interface and input tests bind widgets to.

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/ui/image.h"
#include "platform/ui/pointer_handler.h"
#include "platform/ui/text.h"

namespace testing_support {

// Counts clicks; writes the count into `label` when it has one.
struct ClickCounter : engine::Component {
    static void describe(engine::ClassBuilder<ClickCounter>& c);
    void Count();
    void Add(int amount);
    void TogglePause();

    engine::Ref<engine::Text> label;
    int clicks = 0;
    int total = 0;
    static inline ClickCounter* last = nullptr;
    void onCreate() override { last = this; }
};

// Records the pointer events its element gets: "Name down 0 (x, y)", "Name up 0".
struct PointerLog : engine::Component, engine::PointerHandler {
    static inline std::vector<std::string> events;
    void onPointerDown(const engine::PointerEventData& e) override;
    void onPointerUp(const engine::PointerEventData& e) override;
};

// Fades its image to black over `seconds` of game time, one colour a frame.
struct TestFader : engine::Component {
    static void describe(engine::ClassBuilder<TestFader>& c);
    void FadeOut();
    void onFrame() override;

    float seconds = 1;
    float alpha = 0;
    bool running = false;
};

} // namespace testing_support
