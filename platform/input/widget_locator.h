#pragma once
// How input scripts find widgets by object name without the input module knowing the
// interface: the interface system implements it.

#include <optional>
#include <string_view>

#include "platform/core/math.h"

namespace engine {

class WidgetLocator {
public:
    virtual ~WidgetLocator() = default;
    // Centre in screen pixels of the topmost shown element of that name, if one is on screen.
    virtual std::optional<Vec2> widgetCentre(std::string_view name) = 0;
    // True when some scene of the game has an interface element of that name (checked before
    // a script starts, when most scenes are not loaded yet).
    virtual bool isKnownWidget(std::string_view name) = 0;
};

} // namespace engine
