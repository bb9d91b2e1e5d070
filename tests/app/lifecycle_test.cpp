// The app's life cycle: which events stop it and which let it run again, each reason kept
// apart, and the change handler called once per change (the audio device pauses once).
#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "platform/app/app_lifecycle.h"
#include "platform/app/sdl_video.h"

using namespace engine;

namespace {

// Feeds hand-made SDL events to an AppLifecycle and compares stopped() and the list of changes its
// handler received with what is expected. The two builders fill in just the event type or the
// window sub-event and leave the rest zero. Events go in through handle(), through set() for
// reasons that have no SDL event here, or through SDL's own queue once watch() is on. The last
// test stands apart and asks SdlVideo which driver names count as a display.
SDL_Event app(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    return e;
}

SDL_Event window(Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    return e;
}

TEST(AppLifecycle, EachReasonStopsTheAppUntilItIsUndone) {
    std::vector<bool> changes;
    AppLifecycle life([&](bool stopped) { changes.push_back(stopped); });
    // The steps share one AppLifecycle, so each expected value depends on the rows before it: by
    // the third row the background and the lost focus are both set, and the fourth undoes only the
    // background.
    const struct {
        SDL_Event event;
        bool stopped;
    } steps[] = {
        {app(SDL_APP_WILLENTERBACKGROUND), true},
        {app(SDL_APP_DIDENTERBACKGROUND), true},
        {window(SDL_WINDOWEVENT_FOCUS_LOST), true},
        {app(SDL_APP_WILLENTERFOREGROUND), true}, // still unfocused
        {window(SDL_WINDOWEVENT_FOCUS_GAINED), false},
        {window(SDL_WINDOWEVENT_MINIMIZED), true},
        {window(SDL_WINDOWEVENT_HIDDEN), true},
        {window(SDL_WINDOWEVENT_RESTORED), true}, // still hidden
        {window(SDL_WINDOWEVENT_SHOWN), false},
        {window(SDL_WINDOWEVENT_MOVED), false},
        {app(SDL_APP_DIDENTERFOREGROUND), false}, // foreground again without having left: nothing
    };
    for (const auto& s : steps) {
        life.handle(s.event);
        EXPECT_EQ(life.stopped(), s.stopped) << "after event " << s.event.type << "/" << int(s.event.window.event);
    }
    // Eleven events give four handler calls: stopped() flips at rows 1, 5, 6 and 9.
    EXPECT_EQ(changes, (std::vector<bool>{true, false, true, false}));
}

TEST(AppLifecycle, ThePagesReasonsStopTheAppAsAnyOther) {
    std::vector<bool> changes;
    AppLifecycle life([&](bool stopped) { changes.push_back(stopped); });
    life.set(AppLifecycle::Covered, true);
    EXPECT_TRUE(life.stopped());
    life.handle(window(SDL_WINDOWEVENT_HIDDEN));
    life.set(AppLifecycle::NoContext, true);
    life.set(AppLifecycle::Covered, false);
    EXPECT_TRUE(life.stopped()) << "still hidden";
    life.handle(window(SDL_WINDOWEVENT_SHOWN));
    EXPECT_TRUE(life.stopped()) << "still without a context";
    life.set(AppLifecycle::NoContext, false);
    EXPECT_FALSE(life.stopped());
    // Clearing a reason that is already clear is no change, so the handler is not called again.
    life.set(AppLifecycle::Covered, false);
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

TEST(AppLifecycle, TheEventWatchReactsBeforeTheEventIsPolled) {
    std::string error;
    auto video = SdlVideo::start(true, error);
    ASSERT_TRUE(video) << error;
    int pauses = 0;
    AppLifecycle life([&](bool stopped) { pauses += stopped ? 1 : 0; });
    life.watch();
    SDL_Event e = app(SDL_APP_WILLENTERBACKGROUND);
    SDL_PushEvent(&e);
    // SDL_PushEvent runs the event watches before it returns, so nothing has to be polled first.
    EXPECT_TRUE(life.stopped()) << "reacts as the event arrives, not when the loop polls it";
    EXPECT_EQ(pauses, 1);
    life.unwatch();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    e = app(SDL_APP_DIDENTERFOREGROUND);
    SDL_PushEvent(&e);
    EXPECT_TRUE(life.stopped()) << "no longer watching";
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

TEST(SdlVideo, OnlyARealOrAskedForDriverCountsAsADisplay) {
    // The offscreen driver appears twice: it counts as a display only when it was asked for.
    const struct {
        const char* driver;
        bool requested;
        bool display;
    } cases[] = {{"x11", false, true},      {"wayland", false, true},     {"offscreen", false, false},
                 {"dummy", false, false},   {"offscreen", true, true},    {"", false, false}};
    for (const auto& c : cases)
        EXPECT_EQ(SdlVideo::isDisplayDriver(c.driver, c.requested), c.display) << c.driver << " " << c.requested;
}

} // namespace
