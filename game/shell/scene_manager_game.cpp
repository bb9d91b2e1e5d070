/*
 * Loads and unloads scenes in the background and tells the player when a level is late or fails.
 * Load either waits in LoadOnArrival for the level's package or starts the load at once, and
 * WatchLoad then follows the operation to its end. A failure leaves its text in a static string
 * and reloads the game, and the next onStart shows that text over the title.
 */
#include "game/shell/scene_manager_game.h"

#include "platform/core/game_object.h"
#include "platform/core/late_packages.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/scene/scene_manager.h"

namespace game {

using engine::SceneManager;
using engine::Wait::NextFrame;

// A hub built again by a restart puts itself in place of the one before.
void SceneManagerGame::onCreate() { setInstance(*this); }

void SceneManagerGame::onStart() {
    SceneManager::of(world()).loadImmediate("MenuTitle");
    if (!s_pendingNotice.empty()) {
        startRoutine(ShowNotice(std::move(s_pendingNotice)));
        // A moved-from string has no guaranteed content, so it is cleared; otherwise a later start
        // could show the notice again.
        s_pendingNotice.clear();
    }
}

// While the package is pending the request is handed to a routine, which calls Load again once the
// data is there.
void SceneManagerGame::Load(std::string scene) {
    SceneManager& scenes = SceneManager::of(world());
    if (scenes.isLoaded(scene)) return;
    if (engine::late_packages::pending(kLevelPackage)) {
        startRoutine(LoadOnArrival(std::move(scene)));
        return;
    }
    startRoutine(WatchLoad(scenes.loadInBackground(scene)));
}

// A player quicker than the download waits on the black with a word of why.
engine::Routine SceneManagerGame::LoadOnArrival(std::string scene) {
    engine::trace::emit("scene.waiting", scene);
    engine::GameObject& notice = noticeLine("LoadingNotice", kWaitingNotice);
    while (engine::late_packages::pending(kLevelPackage)) co_await NextFrame();
    notice.destroy();
    // Back through Load, so the check for an already loaded scene is made again after the wait.
    Load(std::move(scene));
}

// Takes the shared pointer by value, so the coroutine keeps the operation alive while it waits,
// even after the caller has dropped its own.
engine::Routine SceneManagerGame::WatchLoad(std::shared_ptr<engine::SceneOperation> load) {
    while (!load->isDone()) co_await NextFrame();
    if (load->succeeded()) co_return;
    // The title may be gone already and the level never came: start again rather than leave
    // the player in an empty world.
    engine::trace::emit("scene.load_failed", load->sceneName());
    // Set before the reload, which builds the hub again: the next instance reads it in onStart.
    s_pendingNotice = kLoadFailedNotice;
    SceneManager::of(world()).reload(0);
}

engine::Routine SceneManagerGame::ShowNotice(std::string text) {
    engine::GameObject& root = noticeLine("LoadFailedNotice", std::move(text));
    co_await engine::Wait::Seconds(kNoticeSeconds);
    root.destroy();
}

// The text is a child of the returned root, so destroying the root removes both.
engine::GameObject& SceneManagerGame::noticeLine(const std::string& name, std::string text) {
    engine::GameObject& root = world().createObject(name);
    root.addComponent<engine::Canvas>().setSortingOrder(1000);
    engine::GameObject& line = world().createObject(name + "Text");
    line.transform().setParent(&root.transform(), false);
    auto& rect = line.addComponent<engine::RectTransform>();
    rect.setAnchorMin({0, 0});
    rect.setAnchorMax({1, 0});
    rect.setPivot({0.5f, 0});
    rect.setPosition({0, 60});
    // The anchors span the parent's bottom edge, so the width is relative to it: -80 leaves 40
    // free on each side, and a parent 1000 wide gives a line of 920. The line is 80 high and
    // starts 60 above the edge.
    rect.setSize({-80, 80});
    auto& label = line.addComponent<engine::Text>();
    label.setAlignment(engine::TextAlignment::MiddleCenter);
    label.setShadow({0, 0, 0, 0.8f});
    label.setFontSize(40);
    label.setText(std::move(text));
    return root;
}

void SceneManagerGame::AddScene(std::string scene) { startRoutine(LoadScene(std::move(scene))); }

engine::Routine SceneManagerGame::LoadScene(std::string scene) {
    co_await NextFrame();
    auto load = SceneManager::of(world()).loadInBackground(scene);
    load->setAllowSceneActivation(false);
    // Watched from here too, so a failed staged load also ends in the restart and its notice.
    startRoutine(WatchLoad(load));
    for (;;) {
        // Tested before the progress, so a load that ends early, by failing for instance, stops
        // the loop.
        if (load->isDone()) co_return;
        // The held load waits at 0.9, so a higher threshold would never be met and the scene would
        // not activate.
        if (load->progress() >= 0.9f) load->setAllowSceneActivation(true);
        co_await NextFrame();
    }
}

void SceneManagerGame::DownloadScene(std::string scene) { SceneManager::of(world()).unloadInBackground(scene); }

void SceneManagerGame::describe(engine::ClassBuilder<SceneManagerGame>& c) {
    c.single();
    c.method("Load", &SceneManagerGame::Load)
        .method("AddScene", &SceneManagerGame::AddScene)
        .method("LoadScene", &SceneManagerGame::LoadScene)
        .method("DownloadScene", &SceneManagerGame::DownloadScene);
}

LAB_COMPONENT(SceneManagerGame);

} // namespace game
