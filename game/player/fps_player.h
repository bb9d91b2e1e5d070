#pragma once
// FPSPlayer, on the hub: gives control to the player or takes it away, by enabling or disabling
// the player's first-person controller. The last call wins.

#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/transform.h"
#include "platform/scene/component_class.h"

namespace game {

class FPSPlayer : public engine::Component {
public:
    engine::Ref<engine::Transform> Player;

    void ATCPlayer(bool opc);
    // How many times control was switched: whoever switched it last can tell whether anyone
    // switched it since.
    std::uint64_t switches() const { return m_switches; }
    // The player's controller is enabled.

    static void describe(engine::ClassBuilder<FPSPlayer>& c) {
        c.field("Player", &FPSPlayer::Player).method("ATCPlayer", &FPSPlayer::ATCPlayer);
    }

private:
    std::uint64_t m_switches = 0;
};

} // namespace game
