#include "platform/ui/image.h"

#include "platform/core/game_object.h"
#include "platform/core/world.h"
#include "platform/scene/component_class.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/widget_edits.h"

namespace engine {

void Image::describe(ClassBuilder<Image>& c) {
    c.single();
    c.field("color", &Image::m_color).field("texture", &Image::m_texture, contentFile).field("raycastTarget", &Image::m_raycastTarget);
}
LAB_COMPONENT(Image);

void Image::setTexture(std::string name) {
    if (name == m_texture) return;
    m_texture = std::move(name);
    noteWidgetEdit();
}

void Image::setRaycastTarget(bool value) {
    if (value == m_raycastTarget) return;
    m_raycastTarget = value;
    noteWidgetEdit();
}

void Image::setColor(Color color) {
    if (color == m_color) return;
    m_color = color;
    noteWidgetEdit();
    World* w = gameObject().world();
    if (!w) return;
    if (UiSystem* ui = UiSystem::find(*w)) {
        m_changeFrame = w->time().frameCount();
        ui->colorChanged(*this);
    }
}

} // namespace engine
