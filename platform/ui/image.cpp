/*
 * Registers a screen image's scene fields and passes its setters through editWidget; a colour
 * change is also stamped with the frame and reported to the world's UiSystem.
 */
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
    editWidget(m_texture, std::move(name));
}

void Image::setRaycastTarget(bool value) {
    editWidget(m_raycastTarget, value);
}

void Image::setColor(Color color) {
    if (!editWidget(m_color, color)) return;
    World* w = gameObject().world();
    if (!w) return;
    if (UiSystem* ui = UiSystem::find(*w)) {
        // Stamped before the call, so colorChanged already finds the current frame in
        // m_changeFrame.
        m_changeFrame = w->time().frameCount();
        ui->colorChanged(*this);
    }
}

} // namespace engine
