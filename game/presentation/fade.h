#pragma once
// Fade (towards black) and Fade_JumpsCare (towards white). The hub carries one of each; the
// title scene has a Fade of its own. Instance holds the most recently created of each class.

#include "game/presentation/screen_fade.h"

namespace game {

class Fade : public ScreenFade {
public:
    Fade() : ScreenFade({{0, 0, 0, 1}, 1.0f}) {}
    static engine::Ref<Fade> Instance() { return s_instance; }
    static void setInstance(engine::Ref<Fade> fade) { s_instance = std::move(fade); }

    void onCreate() override { setInstance(*this); }
    static void describe(engine::ClassBuilder<Fade>& c) { describeFade(c); }

private:
    static inline engine::Ref<Fade> s_instance;
};

class Fade_JumpsCare : public ScreenFade {
public:
    Fade_JumpsCare() : ScreenFade({{1, 1, 1, 1}, 0.5f}) {}
    static engine::Ref<Fade_JumpsCare> Instance() { return s_instance; }
    static void setInstance(engine::Ref<Fade_JumpsCare> fade) { s_instance = std::move(fade); }

    void onCreate() override { setInstance(*this); }
    static void describe(engine::ClassBuilder<Fade_JumpsCare>& c) { describeFade(c); }

private:
    static inline engine::Ref<Fade_JumpsCare> s_instance;
};

} // namespace game
