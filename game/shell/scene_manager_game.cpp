#include "game/shell/scene_manager_game.h"

#include "platform/core/world.h"
#include "platform/scene/scene_manager.h"

namespace game {

using engine::SceneManager;
using engine::Wait::NextFrame;

void SceneManagerGame::onCreate() { setInstance(*this); }

void SceneManagerGame::onStart() { SceneManager::of(world()).loadImmediate("MenuTitle"); }

void SceneManagerGame::Load(std::string scene) {
    SceneManager& scenes = SceneManager::of(world());
    if (!scenes.isLoaded(scene)) scenes.loadInBackground(scene);
}

void SceneManagerGame::AddScene(std::string scene) { startRoutine(LoadScene(std::move(scene))); }

engine::Routine SceneManagerGame::LoadScene(std::string scene) {
    co_await NextFrame();
    auto load = SceneManager::of(world()).loadInBackground(scene);
    load->setAllowSceneActivation(false);
    for (;;) {
        if (load->isDone()) co_return;
        if (load->progress() >= 0.9f) load->setAllowSceneActivation(true);
        co_await NextFrame();
    }
}

void SceneManagerGame::DownloadScene(std::string scene) { SceneManager::of(world()).unloadInBackground(scene); }

void SceneManagerGame::describe(engine::ClassBuilder<SceneManagerGame>& c) {
    c.method("Load", &SceneManagerGame::Load)
        .method("AddScene", &SceneManagerGame::AddScene)
        .method("LoadScene", &SceneManagerGame::LoadScene)
        .method("DownloadScene", &SceneManagerGame::DownloadScene);
}

LAB_COMPONENT(SceneManagerGame);

} // namespace game
