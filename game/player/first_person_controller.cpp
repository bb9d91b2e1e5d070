#include "game/player/first_person_controller.h"

namespace game {
LAB_COMPONENT(FirstPersonController);
}
