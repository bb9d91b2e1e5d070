#pragma once
// SceneManagerGame: on the hub, loads and unloads the title and level scenes for the rest of
// the game. When it starts it asks for the title scene "MenuTitle" (immediate, additive).
// A level that cannot be loaded sends the game back to its start, to the title, where a short
// line on screen says so (the reason is in the log). In a browser the level's data may still be
// on its way: the load waits for it, "Loading…" on screen.

#include <memory>
#include <string>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/scene/component_class.h"
#include "platform/scene/scene_manager.h"

namespace game {

class SceneManagerGame : public engine::Component {
public:
    static engine::Ref<SceneManagerGame> Instance() { return s_instance; }
    static void setInstance(engine::Ref<SceneManagerGame> instance) { s_instance = std::move(instance); }

    // Background, additive; does nothing if a scene of that name is loaded already.
    void Load(std::string scene);
    // Starts the staged load LoadScene(scene).
    void AddScene(std::string scene);
    // Background load held at 0.9 until this routine allows it to activate.
    engine::Routine LoadScene(std::string scene);
    // Background unload; does nothing if no scene of that name is loaded.
    void DownloadScene(std::string scene);

    void onCreate() override;
    void onStart() override;

    static void describe(engine::ClassBuilder<SceneManagerGame>& c);

    // What the player reads after a level failed to load.
    static constexpr const char* kLoadFailedNotice = "The level could not be loaded.";
    static constexpr float kNoticeSeconds = 4;
    // What the player reads while the level's data is still downloading.
    static constexpr const char* kWaitingNotice = "Loading…";
    // The package of content the level is in (the web build's level.data).
    static constexpr const char* kLevelPackage = "level";

private:
    engine::Routine WatchLoad(std::shared_ptr<engine::SceneOperation> load);
    engine::Routine LoadOnArrival(std::string scene);
    engine::Routine ShowNotice(std::string text);
    // `name` and `name`Text: a line of text over everything, until the object is destroyed.
    engine::GameObject& noticeLine(const std::string& name, std::string text);

    static inline engine::Ref<SceneManagerGame> s_instance;
    // Survives the restart the failure causes, for the next title to show.
    static inline std::string s_pendingNotice;
};

} // namespace game
