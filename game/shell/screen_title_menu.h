#pragma once
// Screen_Title_Menu: the title scene's behaviour. The opening (logo, title song, title and
// menu), the controls and credits panel, the desktop page, quit, and Play: the intro behind a
// black screen with a skip control, after which the level is asked for and the title unloads.
// Every step is a timed sequence; several start together with different waits.

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/scene/component_class.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace game {

class Screen_Title_Menu : public engine::Component {
public:
    engine::Ref<engine::Image> logo;
    engine::Ref<engine::Image> background;
    engine::Ref<engine::GameObject> gm; // found by its tag when the title starts
    engine::Ref<engine::GameObject> title;
    engine::Ref<engine::GameObject> menuManager; // carries the title's own Fade
    engine::Ref<engine::GameObject> textHolder;
    engine::Ref<engine::GameObject> txtSkip;
    engine::Ref<engine::GameObject> btnSkip;
    engine::Ref<engine::GameObject> button_Menu;
    bool gamStarted = false;
    std::vector<engine::Ref<engine::GameObject>> buttons; // entry 4 is the panel's close button
    engine::Ref<engine::RichText> textCanvas;
    engine::Ref<engine::Text> titleCanvas;
    engine::Ref<engine::GameObject> exitBox; // EXIT asks here first; its QUIT calls Exit
    // The controls panel's second column (the touch controls beside the keys), empty otherwise.
    engine::Ref<engine::RichText> touchCanvas;

    void PlayButton();
    void SkipEvent();
    void ControlsButton();
    void CreditsButton();
    void CloseButton();
    void PlayOnPCButton();
    void Exit();
    void AskExit();
    void CancelExit();

    void onStart() override;
    static void describe(engine::ClassBuilder<Screen_Title_Menu>& c);

private:
    engine::Routine DisplayLogo(bool opc, int seg);
    engine::Routine PlayMusic(float seg);
    engine::Routine SetTitle(float seg, bool val);
    engine::Routine Fade(float seg, bool val, float time);
    engine::Routine SetButtons(bool val, float seg, int btnExc);
    engine::Routine Skip();
    engine::Routine ClontrolsObjects();
    engine::Routine CreditsObjects();
    engine::Routine ActionsDelay(int opc, int seg);
    void PlaySoundEffect(int i);
    void showPanel(const char* heading, const std::string& body, const std::string& second);

    // The body's layout as the scene gives it, for a panel of one column.
    bool m_bodyKept = false;
    engine::Vec2 m_bodyAnchorMax{1, 1};
    engine::Vec2 m_bodySize{0, 0};
    float m_panelWidth = 0;
};

// The panel texts, exactly as the player reads them.
extern const char* const kControlsHeading;
extern const char* const kControlsBody;
extern const char* const kCreditsHeading;
extern const char* const kCreditsBody;

} // namespace game
