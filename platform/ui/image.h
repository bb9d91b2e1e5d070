#pragma once
// Image: a screen element filled with a colour (and optionally a texture). The game drives its
// colour (fades) and whether it is shown (the component's or the object's enabled state).

#include <cstdint>
#include <string>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace engine {

template <class T>
class ClassBuilder;

class Image : public Component {
public:
    static void describe(ClassBuilder<Image>& c);

    const Color& color() const { return m_color; }
    void setColor(Color color); // traced as image.color at the start and end of a change

    // A texture by name (see ui_textures.h); empty for a plain colour.
    const std::string& texture() const { return m_texture; }
    void setTexture(std::string name);
    // Whether pointers that land on the image stop here. Full-screen fades set it false.
    bool raycastTarget() const { return m_raycastTarget; }
    void setRaycastTarget(bool value);

    // Scene fields: color, texture (a generated texture's name, optional), raycastTarget.

protected:
    Color m_color{1, 1, 1, 1};
    std::string m_texture;
    bool m_raycastTarget = true;

private:
    friend class UiSystem;
    // Colour tracing: a change that starts after a steady frame is traced at once, its last
    // colour at the end of the first frame that leaves it alone.
    bool m_changing = false;
    std::uint64_t m_changeFrame = 0;
    Color m_tracedColor{1, 1, 1, 1};
};

} // namespace engine
