#pragma once
// Screen fades: a screen-covering image blended between transparent and a solid colour over a
// given time, one step per frame. Fade blends towards black, Fade_JumpsCare towards white (and
// starts a blend towards transparent at half strength).

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/scene/component_class.h"
#include "platform/ui/image.h"

namespace game {

class ScreenFade : public engine::Component {
public:
    engine::Ref<engine::Image> fadeimage;
    bool isInTransition = false;
    float transition = 0; // 0 transparent .. 1 solid; may end slightly outside after the last step
    bool isShowing = false;
    float duration = 0;   // seconds for a full sweep

    void Faden(bool showing, float seconds) { begin(showing, seconds); }
    void CustomeFade(bool val, float seg) { begin(val, seg); }

    void onFrame() override;

protected:
    struct Look {
        engine::Color target;
        float clearStart; // blend start of a blend towards transparent
    };
    explicit ScreenFade(Look look) : m_look(look) {}

    template <class T>
    static void describeFade(engine::ClassBuilder<T>& c) {
        c.field("fadeimage", &ScreenFade::fadeimage)
            .field("isInTransition", &ScreenFade::isInTransition)
            .field("transition", &ScreenFade::transition)
            .field("isShowing", &ScreenFade::isShowing)
            .field("duration", &ScreenFade::duration);
    }

private:
    void begin(bool showing, float seconds);
    Look m_look;
};

} // namespace game
