/*
 * Runs a blend as one number, `transition`: begin sets its starting point and direction, and
 * onFrame moves it by the frame's share of `duration` and recolours the image until it passes 0 or
 * 1.
 */
#include "game/presentation/fade.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"
#include "platform/scene/scene_manager.h"

namespace game {

namespace {
void traceFade(const char* event, const ScreenFade& fade, bool showing, float duration = -1) {
    if (!engine::trace::enabled()) return;
    std::string details = fade.className() + " " + fade.gameObject().name() + (showing ? " solid" : " clear");
    if (duration >= 0) details += " " + engine::log::concat(duration);
    engine::trace::emit(event, details);
}
} // namespace

void ScreenFade::begin(bool showing, float seconds) {
    isShowing = showing;
    isInTransition = true;
    duration = seconds;
    // A new blend starts from a fixed point, not from where a running one had got to. Towards
    // clear, Fade starts at 1 but Fade_JumpsCare at 0.5, so it is done in half the given seconds.
    transition = showing ? 0.0f : m_look.clearStart;
    traceFade("fade.start", *this, showing, seconds);
}

void ScreenFade::onFrame() {
    if (!isInTransition) {
        // Solid: nothing shows but the fade, so a load going on behind may take most of the frame.
        if (isShowing && transition >= 1 && fadeimage && fadeimage->gameObject().activeInHierarchy())
            if (auto* scenes = world().system<engine::SceneManager>()) scenes->noteScreenCovered();
        return;
    }
    const float step = world().time().deltaTime() * (1.0f / duration);
    transition += isShowing ? step : -step;
    const float t = std::clamp(transition, 0.0f, 1.0f);
    const engine::Color& c = m_look.target;
    fadeimage->setColor({c.r * t, c.g * t, c.b * t, c.a * t});
    // Landing exactly on an end takes one more frame: 2 s in frames of 0.5 s goes 0.25, 0.5, 0.75,
    // 1, 1.25 and stops, drawn as 1 by the clamp.
    if (transition > 1 || transition < 0) {
        isInTransition = false;
        traceFade("fade.end", *this, isShowing);
    }
}

LAB_COMPONENT(Fade);
LAB_COMPONENT(Fade_JumpsCare);

} // namespace game
