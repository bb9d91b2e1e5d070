// The windowed main loop on SDL's offscreen driver: real frame time clamped, frames stopped
// while the app is away (and the time away never reaching the game), a pause that survives
// going away, input events delivered in pixels, the window's close ending the run.
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/app/app_lifecycle.h"
#include "platform/app/driver_startup.h"
#include "platform/app/sdl_video.h"
#include "platform/app/windowed_loop.h"
#include "platform/core/screen.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/render_scene.h"
#include "tests/support/captures.h"
#include "tests/support/test_world.h"

using namespace engine;

namespace {

// Steps a WindowedLoop by hand over a small scene in a 320 by 180 window. The loop's clock is
// replaced by the member `now`, so a test decides how much real time passes between two calls of
// step() and then reads the world's time, the frame counts and the audio changes. Events are
// pushed onto SDL's queue: the lifecycle watch acts on its own at once, while input and the quit
// event take effect in the next step(). SetUp builds SDL, window, renderer, world and loop in that
// order, as each later piece uses earlier ones.
class WindowedLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        video = SdlVideo::start(true, error);
        ASSERT_TRUE(video) << error;
        WindowSpec spec;
        spec.width = 320;
        spec.height = 180;
        window = GlWindow::create(spec, error);
        ASSERT_TRUE(window) << error;
        renderer = std::make_unique<GlRenderer>();
        {
            // The inner scope ends the startup object as soon as the renderer has warmed up, so it
            // does not stay in force during the tests.
            DriverStartup startup;
            renderer->warmUp();
        }
        world.boot();
        scene = RenderScene::of(world.world());
        scene->attachDevice(renderer.get(), {0, 320, 180});
        scene->setPresenting(true);
        lifecycle.watch();
        loop = std::make_unique<WindowedLoop>(world.world(), *window, *scene, lifecycle);
        loop->setClock([this] { return now; });
        // Creating a window queues events of its own; left there, the first step() would take them
        // for something the test had pushed.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override {
        // TearDown runs even when an assertion ended SetUp early, and then scene is still null.
        // The device is taken away here, while the renderer still exists.
        if (scene) scene->attachDevice(nullptr, {});
        lifecycle.unwatch();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void push(Uint32 type) {
        SDL_Event e{};
        e.type = type;
        SDL_PushEvent(&e);
    }
    double gameTime() { return world.world().time().time(); }

    // Members are destroyed from the bottom up: the loop goes first, then the lifecycle and the
    // world it refers to, then renderer, window and SDL. Keep this order when adding members.
    std::unique_ptr<SdlVideo> video;
    std::unique_ptr<GlWindow> window;
    std::unique_ptr<GlRenderer> renderer;
    testing_support::TestWorld world{testing_support::fixturePath("render/lit_room")};
    RenderScene* scene = nullptr;
    std::vector<bool> audioChanges;
    // Declared after audioChanges, which its handler writes to, so the list exists for as long as
    // the handler can be called.
    AppLifecycle lifecycle{[this](bool stopped) { audioChanges.push_back(stopped); }};
    std::unique_ptr<WindowedLoop> loop;
    // A start other than zero, so a loop that measured its first frame from zero would fail the
    // checks for one 60th.
    double now = 100;
};

TEST_F(WindowedLoopTest, FramesTakeRealTimeClampedAndAreDrawn) {
    EXPECT_EQ(screen().width, 320) << "the screen is the window's surface";
    ASSERT_TRUE(loop->step());
    EXPECT_NEAR(gameTime(), 1.0 / 60, 1e-6) << "the first frame has no time before it: one 60th";
    EXPECT_TRUE(scene->drewThisFrame());
    now += 0.025;
    ASSERT_TRUE(loop->step());
    EXPECT_NEAR(gameTime(), 1.0 / 60 + 0.025, 1e-5);
    now += 3.0; // a stall
    ASSERT_TRUE(loop->step());
    EXPECT_NEAR(gameTime(), 1.0 / 60 + 0.025 + WindowedLoop::kMaxFrameTime, 1e-5);
}

TEST_F(WindowedLoopTest, TimeAwayNeverReachesTheGameAndThePauseSurvives) {
    testing_support::TraceCapture trace;
    ASSERT_TRUE(loop->step());
    world.world().setTimeScale(0); // the pause menu is open
    now += 0.02;
    ASSERT_TRUE(loop->step());
    const double pausedAt = gameTime();
    // With the time scale at 0 game time stands still anyway, so only the unscaled clock can show
    // whether time away leaked in.
    const double unscaled = world.world().time().unscaledTime();
    const auto frames = loop->framesRun();
    const auto drawn = scene->framesDrawn();

    push(SDL_APP_WILLENTERBACKGROUND);
    EXPECT_EQ(audioChanges, std::vector<bool>{true}) << "the audio device pauses at once, from the event watch";
    for (int i = 0; i < 5; ++i) {
        now += 10;
        // step() goes on returning true while the app is away: being stopped is not the end of the
        // run.
        ASSERT_TRUE(loop->step());
    }
    EXPECT_EQ(loop->framesRun(), frames) << "no frame runs in the background";
    EXPECT_EQ(scene->framesDrawn(), drawn) << "nor is anything drawn";
    EXPECT_EQ(world.world().time().unscaledTime(), unscaled);

    push(SDL_APP_DIDENTERFOREGROUND);
    // Neither these 0.02 s nor the 50 s before them are counted: timing starts afresh, as on the
    // very first frame.
    now += 0.02;
    ASSERT_TRUE(loop->step());
    EXPECT_EQ(audioChanges, (std::vector<bool>{true, false}));
    EXPECT_EQ(loop->framesRun(), frames + 1);
    EXPECT_NEAR(world.world().time().unscaledTime() - unscaled, 1.0 / 60, 1e-6)
        << "the first frame back is one 60th, not the 50 s away";
    EXPECT_EQ(world.world().time().timeScale(), 0) << "the pause menu is still open";
    EXPECT_EQ(gameTime(), pausedAt);
    EXPECT_EQ(trace.events("app.stopped").size(), 1u) << trace.joined();
    EXPECT_EQ(trace.events("app.resumed").size(), 1u);
}

// Coming back from the background ends the holds on the game (the ad's own screen on a phone
// is gone); a window that only lost the focus keeps them.
TEST_F(WindowedLoopTest, BackFromTheBackgroundEndsTheHoldsAndAFocusChangeDoesNot) {
    ASSERT_TRUE(loop->step());
    GameHolds& holds = world.world().holds();
    holds.hold("ad", world.world().time().unscaledTime(), 60);
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&focus);
    now += 1;
    ASSERT_TRUE(loop->step());
    focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    SDL_PushEvent(&focus);
    now += 1;
    ASSERT_TRUE(loop->step());
    // Checked after the focus has gone and come back, so that only the trip to the background
    // below can be what ends the hold.
    EXPECT_TRUE(holds.held()) << "only the focus went";

    push(SDL_APP_WILLENTERBACKGROUND);
    now += 1;
    ASSERT_TRUE(loop->step());
    push(SDL_APP_DIDENTERFOREGROUND);
    now += 0.02;
    ASSERT_TRUE(loop->step());
    EXPECT_FALSE(holds.held());
}

// The app seen again after it was out of sight (the background, a minimised window, a hidden
// one: a browser's hidden tab) is counted for the game, which opens its pause menu on it; a
// window that only lost the focus and came back is not.
TEST_F(WindowedLoopTest, OutOfSightAndBackIsCountedAndAFocusChangeIsNot) {
    const struct {
        const char* what;
        Uint32 away, back; // window events, or app events when `app`
        bool app;
        bool counted;
    } cases[] = {
        {"background", SDL_APP_WILLENTERBACKGROUND, SDL_APP_DIDENTERFOREGROUND, true, true},
        {"minimised", SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED, false, true},
        {"hidden", SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT_SHOWN, false, true},
        {"focus", SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED, false, false},
    };
    ASSERT_TRUE(loop->step());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The counter runs on from row to row, so each row measures its own difference.
        const std::uint64_t before = world.world().appReturns();
        for (Uint32 type : {c.away, c.back}) {
            SDL_Event e{};
            if (c.app) {
                e.type = type;
            } else {
                e.type = SDL_WINDOWEVENT;
                // The table keeps app events and window sub-events in one Uint32 type; SDL stores
                // the sub-event in a single byte, hence the cast.
                e.window.event = Uint8(type);
            }
            SDL_PushEvent(&e);
            now += 0.5;
            ASSERT_TRUE(loop->step());
        }
        // One more frame after the return: if the same return were counted again on a later frame,
        // the difference would be 2.
        now += 0.02;
        ASSERT_TRUE(loop->step());
        EXPECT_EQ(world.world().appReturns() - before, c.counted ? 1u : 0u);
    }
}

TEST_F(WindowedLoopTest, InputEventsArriveInPixels) {
    std::vector<InputEvent> received;
    loop->setInputSink([&](const InputEvent& e) { received.push_back(e); });
    SDL_Event e{};
    e.type = SDL_FINGERDOWN;
    e.tfinger.fingerId = 3;
    // SDL gives finger positions as fractions of the window: 0.5 of 320 is 160 and 0.25 of 180 is
    // 45, the pixels expected below.
    e.tfinger.x = 0.5f;
    e.tfinger.y = 0.25f;
    SDL_PushEvent(&e);
    SDL_Event touchMouse{};
    touchMouse.type = SDL_MOUSEBUTTONDOWN;
    // SDL gives this id to mouse events it makes out of touches; if they were let through, one tap
    // would arrive twice.
    touchMouse.button.which = SDL_TOUCH_MOUSEID;
    touchMouse.button.button = SDL_BUTTON_LEFT;
    SDL_PushEvent(&touchMouse);
    ASSERT_TRUE(loop->step());
    ASSERT_EQ(received.size(), 1u) << "the mouse event made from the touch is dropped";
    EXPECT_EQ(received[0].type, InputEventType::FingerDown);
    EXPECT_EQ(received[0].finger, 3);
    EXPECT_EQ(received[0].position, Vec2(160, 45));
}

TEST_F(WindowedLoopTest, ClosingTheWindowOrTheDurationEndsTheRun) {
    loop->setDuration(0.05);
    int frames = 0;
    while (loop->step()) {
        now += 1.0 / 60;
        ++frames;
        // A bound, so that a duration that is ignored fails the test instead of hanging it.
        ASSERT_LT(frames, 100);
    }
    // Three frames of 1/60 s fill the 0.05 s, so the fourth step() is the one that returns false.
    EXPECT_EQ(frames, 3);
    // Takes the used-up duration out of the way, so that the quit event is what ends the next
    // step.
    loop->setDuration(-1);
    push(SDL_QUIT);
    EXPECT_FALSE(loop->step());
    EXPECT_TRUE(loop->windowClosed());
}

} // namespace
