#pragma once
// Menu_Game, on the menu-controller object "MC": opens and closes the pause menu. Open, it
// freezes game time, pauses all audio and takes control away from the player.
//
// An open menu can always be closed, switched off or not. Switching the menu off (Menu_Active
// false: a death, the chapter's end) while it is open closes it as a close would, except that
// control stays with whoever switched it since the menu opened; a press while the menu is
// switched off and closed does nothing.
//
// Closing gives back the control that was in force when the menu opened: a menu opened while a
// sequence held control away (the respawn's black, before its fade-in) leaves it away, and the
// sequence gives it back. EXIT asks first (`exitBox`); only its QUIT quits.
//
// The app back from the background (another app, a hidden tab, a locked screen) finds the menu
// open wherever it could be opened: the player's hands are not yet on the controls, and the
// fight waits for RESUME instead of going on at once.

#include <cstdint>

#include "platform/core/component.h"
#include "platform/scene/component_class.h"

namespace game {

class Menu_Game : public engine::Component {
public:
    engine::Ref<engine::GameObject> canvas; // the pause panel: the menu is open while it is active
    bool Menu_Active = false;               // the menu may be opened
    engine::Ref<engine::GameObject> gm;
    engine::Ref<engine::GameObject> exitBox; // the question EXIT asks; hidden whenever the menu opens or closes

    void Pause();
    void SetActMenu(bool val) { Menu_Active = val; }
    void SetAudio(bool val);
    void Exit();
    void AskExit();
    void CancelExit();

    bool isOpen() const;
    void onStart() override;
    void onFrame() override;

    static void describe(engine::ClassBuilder<Menu_Game>& c);

private:
    void ATCPlayer(bool val);
    void open();
    void close(bool restoreControl);
    void showExitBox(bool show);

    std::uint64_t m_switchesAtOpen = 0; // the control switch's count right after the menu took control
    bool m_controlAtOpen = false;       // the player had control when the menu opened
    std::uint64_t m_appReturns = 0; // the world's count of returns from out of sight, as last seen
};

} // namespace game
