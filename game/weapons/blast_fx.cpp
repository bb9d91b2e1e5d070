/*
 * Reads the distance to the camera once, when the object starts, and turns it into one shake
 * strength that drives both the view and the vibration. The light fades on its own in a routine
 * that runs frame by frame and ends by switching the Light off.
 */
#include "game/weapons/blast_fx.h"

#include <algorithm>
#include <cstdio>

#include "game/presentation/camera_shake.h"
#include "game/presentation/vibration.h"
#include "platform/core/game_object.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"
#include "platform/render/light.h"

namespace game {

void BlastFx::describe(engine::ClassBuilder<BlastFx>& c) {
    c.field("flashIntensity", &BlastFx::flashIntensity)
        .field("flashTime", &BlastFx::flashTime)
        .field("reach", &BlastFx::reach);
}
LAB_COMPONENT(BlastFx);

void BlastFx::onStart() {
    float shake = 0;
    // Stays -1 in the trace when no camera is found; shake then stays 0 and nothing vibrates.
    float distance = -1;
    if (engine::GameObject* camera = world().findWithTag("MainCamera")) {
        distance = glm::length(camera->transform().position() - transform().position());
        shake = shakeAtDistance(distance, reach);
        if (auto* s = camera->tryGetComponent<CameraShake>(); s && shake > 0) s->Shake(shake);
    }
    // A shake of 0.5 gives 0.675 and 0.35, a shake of 1 gives 1 and 0.5.
    if (shake > 0) vibrate(world(), 0.35f + 0.65f * shake, 0.2f + 0.3f * shake);
    char details[64];
    std::snprintf(details, sizeof details, " %.1f %.2f", double(distance), double(shake));
    engine::trace::emit("fx.blast", gameObject().name() + details);
    if (gameObject().tryGetComponent<engine::Light>()) startRoutine(flash());
}

engine::Routine BlastFx::flash() {
    float t = 0;
    // The floor keeps the division below from dividing by zero when flashTime is 0.
    const float life = std::max(flashTime, 0.01f);
    while (t < life) {
        if (auto* light = gameObject().tryGetComponent<engine::Light>()) {
            // Squaring makes the light drop fast at first: halfway through, an intensity of 9 is
            // down to 2.25.
            const float left = 1 - t / life;
            light->setIntensity(flashIntensity * left * left);
        }
        co_await engine::Wait::NextFrame();
        t += world().time().frameTime();
    }
    if (auto* light = gameObject().tryGetComponent<engine::Light>()) light->setEnabled(false);
}

} // namespace game
