#pragma once
// WeaponMount, on the camera's weapon holder: places the held weapons where the buttons leave
// them in view, by the screen's aspect and the hand the layout is in force for. The free band
// between the joystick and the action buttons is narrow at 4:3 and wide at 21:9, so the weapon
// sits near the centre on a square screen and further out on a wide one, on the side of the
// action buttons (mirrored with the left-handed layout, the weapon's clips too). Narrower than
// `fullSizeAspect` the view loses width, not height, so the weapon shrinks with the width and
// takes the same share of it. Each weapon's shot ray (`arma`) is kept at the eye, so a shot hits
// the first surface the player sees.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/scene/component_class.h"

namespace game {

class WeaponMount : public engine::Component {
public:
    // Where the weapon sits, in reference pixels of a 1080-high screen from its centre
    // (x towards the action buttons, y down), at the narrowest and widest aspects.
    engine::Vec2 screenAt4x3{30, 180};
    engine::Vec2 screenAt21x9{390, 195};
    float depth = 0.42f; // metres ahead of the eye
    float fullSizeAspect = 16.0f / 9.0f; // width / height from which the weapon has its full size [Limit: > 0]

    void onFrame() override;
    static void describe(engine::ClassBuilder<WeaponMount>& c);

    // The holder-local position of the weapons for this aspect (width / height), vertical field
    // of view (degrees) and hand.
    engine::Vec3 mountFor(float aspect, float fieldOfView, bool leftHanded) const;
    // The weapons' scale for this aspect: 1 from `fullSizeAspect` on, in step with the width below.
    float scaleFor(float aspect) const;
};

} // namespace game
