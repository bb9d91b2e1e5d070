#pragma once
// FallingBody: what is left to see of a mutant at its death. The mutant goes at once, as the
// rules say; its look (the `Body` and `Head` it drew) moves onto an object of its own that tips
// over backwards onto the floor, lies there, fades and goes. Nothing of it is solid: the head's
// collider and hit part are switched off, and it is never a mutant to find or count.

#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/component_class.h"

namespace game {

class FallingBody : public engine::Component {
public:
    static constexpr float kFall = 0.55f;  // seconds from standing to the floor
    static constexpr float kLie = 2.5f;    // seconds lying there before it fades
    static constexpr float kFade = 1.5f;   // seconds of fading, then it goes
    static constexpr float kTip = 84.0f;   // degrees it tips back

    // Moves the look of `mutant` onto a new object at its place and sets it falling; null when
    // the mutant has nothing to show.
    static engine::GameObject* dropFrom(engine::GameObject& mutant);

    void onStart() override;
    void onFrame() override;
    float age() const { return m_age; }

    static void describe(engine::ClassBuilder<FallingBody>& c);

private:
    float m_age = 0;
    engine::Quat m_standing{1, 0, 0, 0};
    engine::Vec3 m_feet{0};
    std::vector<engine::Ref<engine::MeshRenderer>> m_meshes;
    std::vector<engine::Color> m_colors; // as they were, to fade from
};

} // namespace game
