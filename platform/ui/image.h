#pragma once
// Image: a screen element filled with a colour (and optionally a texture). The game drives its
// colour (fades) and whether it is shown (the component's or the object's enabled state).

#include <string>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace engine {

class Image : public Component {
public:
    const Color& color() const { return m_color; }
    void setColor(Color color); // traced as image.color at the start and end of a change

    // Scene fields: color, texture (a generated texture's name, optional), raycastTarget.

protected:
    Color m_color{1, 1, 1, 1};
    std::string m_texture;
    bool m_raycastTarget = true;
};

} // namespace engine
