/*
 * Runs the title screen as timed routines that start together and wait different lengths. onStart
 * leads through the logo to the menu; the menu buttons swap the menu for a text panel and back.
 * Play sets gamStarted, which shuts out the other menu actions, and brings up the skip control;
 * SkipEvent then asks the hub's SceneManagerGame for the level and later unloads the title. Music
 * and sounds are also reached through the hub, while the fades go through menuManager.
 */
#include "game/shell/screen_title_menu.h"

#include <algorithm>

#include "game/hub.h"
#include "game/presentation/fade.h"
#include "game/presentation/music.h"
#include "game/shell/controls_panel.h"
#include "game/shell/scene_manager_game.h"
#include "platform/core/log.h"
#include "platform/input/input_devices.h"
#include "platform/services/application.h"
#include "platform/services/deployment.h"
#include "platform/ui/rect_transform.h"

namespace game {

using engine::Wait::Seconds;

// The header's extern declarations give these constants external linkage; a const at namespace
// scope would otherwise be private to this file.
const char* const kControlsHeading = "CONTROLS";
const char* const kControlsBody = "W\t\t\tFORWARD \r\nS\t\t\tBACKWARD \r\nA\t\t\tLEFT \r\nD\t\t\tRIGHT \r\n"
                                  "E\t\t\tINTERACT \r\nC\t\t\tCROUCH \r\nR\t\t\tRELOAD \r\n"
                                  "ESC\t\t\tPAUSE MENU \r\nLEFT CLICK\tSHOT";
const char* const kCreditsHeading = "CREDITS";
const char* const kCreditsBody = "Song 1 \r\nSong 2 \r\n";

void Screen_Title_Menu::onStart() {
    background->setEnabled(true);
    gm = findHub();
    startRoutine(DisplayLogo(true, 3));
}

// Called twice: with true after 3 seconds, to show the logo and schedule the rest of the opening,
// then with false to hide it.
engine::Routine Screen_Title_Menu::DisplayLogo(bool opc, int seg) {
    co_await Seconds(seg);
    logo->setEnabled(opc);
    // Without this return the hiding call would schedule the whole opening again, over and over.
    if (!opc) co_return;
    // These waits count from the logo's appearance, 3 seconds after the start. Measured from the
    // start, the music comes at 7 seconds, the logo goes at 10, the fade is called at 11.5, and
    // the menu and title appear at 12.
    startRoutine(DisplayLogo(false, 7));
    startRoutine("PlayMusic", 4);
    startRoutine(Fade(8.5f, false, 2));
    startRoutine(SetButtons(true, 9, 4));
    startRoutine(SetTitle(9, true));
}

engine::Routine Screen_Title_Menu::PlayMusic(float seg) {
    co_await Seconds(seg);
    on<Music>(gm).PlayMusic(0.5f, 1, 3);
}

engine::Routine Screen_Title_Menu::SetTitle(float seg, bool val) {
    co_await Seconds(seg);
    title->setActive(val);
}

engine::Routine Screen_Title_Menu::Fade(float seg, bool val, float time) {
    co_await Seconds(seg);
    on<game::Fade>(menuManager).CustomeFade(val, time);
}

// btnExc is the one entry to hide when the menu is shown; with val false it is ignored. The menu
// is opened with 4, the panel's close button, which has no use until a panel is open.
engine::Routine Screen_Title_Menu::SetButtons(bool val, float seg, int btnExc) {
    co_await Seconds(seg);
    button_Menu->setActive(val);
    if (val) entry(buttons, btnExc, "Screen_Title_Menu.buttons")->setActive(false);
}

// The 2 seconds let the menu and title go (at 0.5) and the fade be called (at 0.7) before the skip
// control appears.
engine::Routine Screen_Title_Menu::Skip() {
    co_await Seconds(2);
    txtSkip->setActive(true);
    btnSkip->setActive(true);
}

namespace {
// Two lists side by side need a wider panel; each takes half, a small gap between them.
constexpr float kSplitPanelWidth = 1320; // reference pixels
constexpr float kColumnGap = 20;         // reference pixels
} // namespace

// Shows one text column, or two when there is a second text and a place for it. The layout is set
// on every call, so credits opened after two-column controls get the full width back.
void Screen_Title_Menu::showPanel(const char* heading, const std::string& body, const std::string& second) {
    textHolder->setActive(true);
    entry(buttons, 4, "Screen_Title_Menu.buttons")->setActive(true);
    titleCanvas->setText(heading);
    auto* bodyRect = textCanvas->gameObject().tryGetComponent<engine::RectTransform>();
    auto* panelRect = textHolder->tryGetComponent<engine::RectTransform>();
    // Kept on the first call only, before anything is resized; later calls would read the halved
    // sizes. m_bodyKept also records that both rects were found, so the code below uses them
    // without testing again.
    if (!m_bodyKept && bodyRect && panelRect) {
        m_bodyKept = true;
        m_bodyAnchorMax = bodyRect->anchorMax();
        m_bodySize = bodyRect->size();
        m_panelWidth = panelRect->size().x;
    }
    const bool split = !second.empty() && touchCanvas && m_bodyKept;
    if (m_bodyKept) {
        // A scene panel 900 wide grows to 1320 for two columns and returns to 900 for one; a panel
        // already 1400 wide stays at 1400.
        panelRect->setSize({split ? std::max(m_panelWidth, kSplitPanelWidth) : m_panelWidth, panelRect->size().y});
        bodyRect->setAnchorMax({split ? 0.5f : m_bodyAnchorMax.x, bodyRect->anchorMax().y});
        // Halves the kept width and gives up half the gap. A kept width of -40 becomes -40 * 0.5 -
        // 10 = -30, relative to anchors that now end at the middle.
        bodyRect->setSize({split ? m_bodySize.x * 0.5f - kColumnGap * 0.5f : m_bodySize.x, bodyRect->size().y});
    }
    textCanvas->setText(body);
    // Emptied for a single column, or the last controls text would stay beside the credits.
    if (touchCanvas) touchCanvas->setText(split ? second : "");
}

engine::Routine Screen_Title_Menu::ClontrolsObjects() {
    co_await Seconds(0.2);
    // Tested again after the wait, since Play can be pressed within those 0.2 seconds.
    if (gamStarted) co_return;
    const ControlsColumns columns = controlsColumns(engine::inputDevices());
    showPanel(kControlsHeading, columns.first, columns.second);
}

engine::Routine Screen_Title_Menu::CreditsObjects() {
    co_await Seconds(0.2);
    if (!gamStarted) showPanel(kCreditsHeading, kCreditsBody, "");
}

// Two steps of leaving the title: 1 asks for the level and schedules 3, which unloads the title 2
// seconds later. That delay is fixed and does not wait for the level to finish loading.
engine::Routine Screen_Title_Menu::ActionsDelay(int opc, int seg) {
    co_await Seconds(seg);
    if (opc == 1) {
        on<SceneManagerGame>(gm).Load("Lab");
        startRoutine(ActionsDelay(3, 2));
    } else if (opc == 3) {
        startRoutine(Fade(0.7f, true, 0.7f));
        on<SceneManagerGame>(gm).DownloadScene("MenuTitle");
    }
}

void Screen_Title_Menu::PlaySoundEffect(int i) { on<SoundEffects>(gm).PlaySound(i); }

// The flag is set first, so a second press does nothing. Play does not ask for the level itself;
// that begins in SkipEvent.
void Screen_Title_Menu::PlayButton() {
    if (gamStarted) return;
    gamStarted = true;
    PlaySoundEffect(0);
    startRoutine(Fade(0.7f, true, 0.7f));
    startRoutine(SetButtons(false, 0.5f, 0));
    startRoutine(Skip());
    startRoutine(SetTitle(0.5f, false));
}

// The level is asked for 3 seconds after this call and the title's unload 5 seconds after it,
// through ActionsDelay steps 1 and 3.
void Screen_Title_Menu::SkipEvent() {
    startRoutine(ActionsDelay(1, 3));
    startRoutine(Fade(6, false, 2));
    txtSkip->setActive(false);
    btnSkip->setActive(false);
    on<Music>(gm).StopMusic(0);
}

// Once Play is pressed the other buttons still show for half a second, fading under the black:
// a tap on them then must neither open a panel under the intro nor quit the game.
void Screen_Title_Menu::ControlsButton() {
    if (gamStarted) return;
    // The menu goes with no wait and the panel opens after 0.2 seconds, so the two are not shown
    // together.
    startRoutine(SetButtons(false, 0, 0));
    startRoutine("ClontrolsObjects");
}

void Screen_Title_Menu::CreditsButton() {
    if (gamStarted) return;
    startRoutine(SetButtons(false, 0, 0));
    startRoutine("CreditsObjects");
}

// Without the test a late tap would bring the menu back 0.1 seconds later, during the intro.
void Screen_Title_Menu::CloseButton() {
    if (gamStarted) return;
    textHolder->setActive(false);
    startRoutine(SetButtons(true, 0.1f, 4));
}

void Screen_Title_Menu::PlayOnPCButton() {
    if (gamStarted) return;
    const std::string& url = engine::deployment().desktopPageUrl;
    if (url.empty()) {
        engine::log::warning("the desktop edition's page is not configured (config/deployment.json)");
        return;
    }
    engine::app::openUrl(url);
}

void Screen_Title_Menu::Exit() {
    if (gamStarted) return;
    engine::app::quit();
}

// A thumb that slips onto EXIT must not end the game at once.
void Screen_Title_Menu::AskExit() {
    if (gamStarted) return;
    // A scene with no confirmation box quits directly, so the button still works there.
    if (!exitBox) {
        Exit();
        return;
    }
    exitBox->setActive(true);
}

void Screen_Title_Menu::CancelExit() {
    if (exitBox) exitBox->setActive(false);
}

// PlayMusic, ClontrolsObjects and CreditsObjects are routines this file starts by these same
// strings, so a rename must change both places.
void Screen_Title_Menu::describe(engine::ClassBuilder<Screen_Title_Menu>& c) {
    c.single();
    using S = Screen_Title_Menu;
    c.field("logo", &S::logo)
        .field("background", &S::background)
        .field("gm", &S::gm)
        .field("title", &S::title)
        .field("menuManager", &S::menuManager)
        .field("textHolder", &S::textHolder)
        .field("txtSkip", &S::txtSkip)
        .field("btnSkip", &S::btnSkip)
        .field("button_Menu", &S::button_Menu)
        .field("gamStarted", &S::gamStarted)
        .field("buttons", &S::buttons)
        .field("textCanvas", &S::textCanvas)
        .field("titleCanvas", &S::titleCanvas)
        .field("exitBox", &S::exitBox)
        .field("touchCanvas", &S::touchCanvas)
        .method("PlayButton", &S::PlayButton)
        .method("SkipEvent", &S::SkipEvent)
        .method("ControlsButton", &S::ControlsButton)
        .method("CreditsButton", &S::CreditsButton)
        .method("CloseButton", &S::CloseButton)
        .method("PlayOnPCButton", &S::PlayOnPCButton)
        .method("Exit", &S::Exit)
        .method("AskExit", &S::AskExit)
        .method("CancelExit", &S::CancelExit)
        .method("PlayMusic", &S::PlayMusic)
        .method("ClontrolsObjects", &S::ClontrolsObjects)
        .method("CreditsObjects", &S::CreditsObjects);
}

LAB_COMPONENT(Screen_Title_Menu);

} // namespace game
