#pragma once
// TextMesh: text in the world (a code on a whiteboard, a sign on a door), on its object's x-y
// plane and read from in front of it (from -z looking along +z). Lit like any surface unless it
// glows; DejaVu Sans from the interface's fonts, so any UTF-8 text shows.
//
// Scene fields: text, fontSize (metres per em), color, emission, emissionIntensity, anchor
// ("UpperLeft" .. "LowerRight": which point of the text sits at the object), bold.

#include "platform/core/component.h"
#include "platform/render/render_types.h"

namespace engine {

class RenderScene;
template <class T>
class ClassBuilder;

class TextMesh : public Component {
public:
    static void describe(ClassBuilder<TextMesh>& c);

    const std::string& text() const { return m_text; }
    void setText(std::string text);
    void setColor(Color color);
    void setEmission(Color emission);
    TextDesc settings() const;

    void onEnable() override;
    void onDisable() override;

private:
    void push();

    std::string m_text;
    float m_fontSize = 0.2f;
    Color m_color{0.1f, 0.1f, 0.12f, 1};
    Color m_emission{0, 0, 0, 1};
    float m_emissionIntensity = 1;
    TextAlignment m_anchor = TextAlignment::MiddleCenter;
    bool m_bold = false;

    RenderScene* m_scene = nullptr;
    TextHandle m_handle;
};

} // namespace engine
