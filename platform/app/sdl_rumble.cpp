/*
 * Finds one thing that can vibrate when constructed and holds it open until destruction. A haptic
 * device that supports simple rumble wins; a game controller is tried only when none does. play()
 * sends to whichever was found, or asks the platform driver when neither was.
 */
#include "platform/app/sdl_rumble.h"

#include <SDL.h>

#include <algorithm>

#include "platform/app/platform_driver.h"
#include "platform/core/log.h"

namespace engine {

SdlRumble::SdlRumble() {
    if (SDL_InitSubSystem(SDL_INIT_HAPTIC | SDL_INIT_GAMECONTROLLER) != 0) return;
    m_started = true;
    for (int i = 0; i < SDL_NumHaptics() && !m_haptic; ++i) {
        SDL_Haptic* h = SDL_HapticOpen(i);
        if (!h) continue;
        if (SDL_HapticRumbleSupported(h) == SDL_TRUE && SDL_HapticRumbleInit(h) == 0)
            m_haptic = h;
        else
            SDL_HapticClose(h);
    }
    if (!m_haptic)
        for (int i = 0; i < SDL_NumJoysticks() && !m_pad; ++i)
            if (SDL_IsGameController(i)) m_pad = SDL_GameControllerOpen(i);
    if (available()) log::info("vibration through ", m_haptic ? "the device's motor" : "the game pad");
}

SdlRumble::~SdlRumble() {
    if (m_haptic) SDL_HapticClose(m_haptic);
    if (m_pad) SDL_GameControllerClose(m_pad);
    if (m_started) SDL_QuitSubSystem(SDL_INIT_HAPTIC | SDL_INIT_GAMECONTROLLER);
}

void SdlRumble::play(float strength, float seconds) {
    const float s = std::clamp(strength, 0.0f, 1.0f);
    // Capped at two seconds: 0.25 gives 250 ms, 5 gives 2000 ms. A negative length becomes 0.
    const auto ms = Uint32(std::clamp(seconds, 0.0f, 2.0f) * 1000);
    if (!m_haptic && !m_pad && driver::vibrateWithoutMotor(s, ms)) return;
    if (m_haptic) {
        SDL_HapticRumblePlay(m_haptic, s, ms);
    } else if (m_pad) {
        // Scales 0..1 to SDL's 16-bit motor range: 0.5 gives 32767, sent to both motors.
        const auto motor = Uint16(s * 0xFFFF);
        SDL_GameControllerRumble(m_pad, motor, motor, ms);
    }
}

} // namespace engine
