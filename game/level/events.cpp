#include "game/level/events.h"

#include "platform/core/trace.h"
#include "platform/core/world.h"
#include "platform/scene/scene_manager.h"

namespace game {

void Events::RestartGame() {
    engine::Scene* active = world().activeScene();
    if (!active) engine::throwSceneDataError("no active scene to reload");
    engine::trace::emit("game.restart");
    engine::SceneManager::of(world()).reload(active->buildIndex());
}

void Events::describe(engine::ClassBuilder<Events>& c) { c.method("RestartGame", &Events::RestartGame); }

LAB_COMPONENT(Events);

} // namespace game
