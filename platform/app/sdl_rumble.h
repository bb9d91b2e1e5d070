#pragma once
// SdlRumble: the device's vibration motor through SDL (a phone's vibrator or a game pad's
// rumble; in a browser, the page's vibration where the browser has it). Where there is none it
// stays silent: no error, one line in the log at most.

struct _SDL_Haptic;
struct _SDL_GameController;

namespace engine {

class SdlRumble {
public:
    SdlRumble();
    ~SdlRumble();
    SdlRumble(const SdlRumble&) = delete;
    SdlRumble& operator=(const SdlRumble&) = delete;

    bool available() const { return m_haptic != nullptr || m_pad != nullptr; }
    // strength 0..1 for `seconds`.
    void play(float strength, float seconds);

private:
    ::_SDL_Haptic* m_haptic = nullptr;
    ::_SDL_GameController* m_pad = nullptr;
    bool m_started = false;
};

} // namespace engine
