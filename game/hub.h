#pragma once
// How components reach the hub and the menu controller: by their tags, at the moment of use.
// A missing object or component throws SceneDataError (logged; the step is abandoned).

#include "game/shared_names.h"
#include "platform/core/game_object.h"
#include "platform/core/world.h"

namespace game {

inline engine::GameObject& findHub() { return engine::World::current().requireWithTag(names::kHubTag); }
inline engine::GameObject& findMenuController() { return engine::World::current().requireWithTag(names::kMenuControllerTag); }

// The component of class T on `object` (the hub, or any object a field names).
template <class T>
T& on(engine::GameObject& object) {
    return object.getComponent<T>();
}
template <class T>
T& on(const engine::Ref<engine::GameObject>& object) {
    return object->getComponent<T>();
}

// Entry `index` of a list set in scene data; a missing entry is a scene-data fault.
template <class List>
auto& entry(List& list, int index, const char* what) {
    if (index < 0 || std::size_t(index) >= list.size())
        engine::throwSceneDataError(std::string(what) + " has no entry " + std::to_string(index) + " (it has " +
                                    std::to_string(list.size()) + ")");
    return list[std::size_t(index)];
}

} // namespace game
