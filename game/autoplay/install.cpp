/*
 * Without the autoplay option this succeeds and adds nothing; an unreadable route returns false
 * before a bot joins the world.
 */
#include "game/autoplay/install.h"

#include "game/autoplay/autoplay_bot.h"

namespace autoplay {

bool install(engine::World& world, const engine::EngineConfig& config, std::vector<std::string>& errors) {
    if (!config.options.autoplay) return true;
    auto route = readRoute(config.contentDir / "autoplay" / "chapter_one.json", errors);
    if (!route) return false;
    world.addSystem<AutoplayBot>(std::move(*route));
    return true;
}

} // namespace autoplay
