/*
 * Holds only the LAB_COMPONENT line; the button's behaviour is inline in its header.
 */
#include "game/player/fixed_button.h"

namespace game {
LAB_COMPONENT(FixedButton);
}
