/*
 * Gives tests three components whose effects can be read back from public members. ClickCounter
 * and TestFader publish methods by name through describe(), so a binding can call them; PointerLog
 * is driven by pointer callbacks instead. Its event list is static, so all instances append to one
 * sequence in arrival order.
 */
#include "tests/ui/widget_test_components.h"

#include <cstdio>

#include "platform/core/game_object.h"
#include "platform/core/world.h"
#include "platform/scene/component_class.h"

namespace testing_support {

void ClickCounter::describe(engine::ClassBuilder<ClickCounter>& c) {
    c.field("label", &ClickCounter::label)
        .method("Count", &ClickCounter::Count)
        .method("Add", &ClickCounter::Add)
        .method("TogglePause", &ClickCounter::TogglePause);
}
LAB_COMPONENT(ClickCounter);

void ClickCounter::Count() {
    ++clicks;
    // The click is already counted here, so a missing label loses only the text.
    if (engine::Text* t = label.get()) t->setText("count " + std::to_string(clicks));
}

void ClickCounter::Add(int amount) { total += amount; }

// A scale of 0.5 goes to 0 and then to 1: the earlier scale is not kept.
void ClickCounter::TogglePause() { world().setTimeScale(world().time().timeScale() > 0 ? 0.0f : 1.0f); }

void PointerLog::onPointerDown(const engine::PointerEventData& e) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, " down %d (%.0f, %.0f)", e.pointerId, e.position.x, e.position.y);
    events.push_back(gameObject().name() + buffer);
}

void PointerLog::onPointerUp(const engine::PointerEventData& e) {
    events.push_back(gameObject().name() + " up " + std::to_string(e.pointerId));
}
LAB_COMPONENT(PointerLog);

void TestFader::describe(engine::ClassBuilder<TestFader>& c) {
    c.field("seconds", &TestFader::seconds).method("FadeOut", &TestFader::FadeOut);
}
LAB_COMPONENT(TestFader);

void TestFader::FadeOut() {
    running = true;
    alpha = 0;
}

void TestFader::onFrame() {
    if (!running) return;
    alpha += world().time().deltaTime() / seconds;
    // Clearing the flag before the colour is set still lets this last frame draw full black.
    if (alpha >= 1) {
        alpha = 1;
        running = false;
    }
    gameObject().getComponent<engine::Image>().setColor({0, 0, 0, alpha});
}

} // namespace testing_support
