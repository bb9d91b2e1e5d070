// What the platform does with a service's reports, whatever the service: reports pushed from
// other threads reach the handlers on the main loop in the input phase; late, repeated,
// out-of-order, unknown and missing reports are dropped or wait without harm; handlers of
// removed components are never called; a failing handler does not stop the others.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/ads/ad_system.h"
#include "tests/ads/ad_probe.h"
#include "tests/support/captures.h"

using namespace engine;
using ads_test::AdsWorld;
using testing_support::LogCapture;
using testing_support::TraceCapture;

namespace {

// A service that answers only when the test says so, from threads of its own.
class ScriptedService : public AdService {
public:
    // One recorded call from the ad system; ids that the call does not carry are 0. Tests read the
    // ids back to build reports that match, or deliberately miss, a real request.
    struct Call {
        std::string what;
        std::uint64_t ad, ticket, show;
    };
    explicit ScriptedService(AdEventQueue& queue) : m_queue(queue) {}
    // Destroying a std::thread that is still joinable ends the process, and the threads use this
    // object's members, so they must finish first.
    ~ScriptedService() override { join(); }

    void start(const std::string&, double) override { calls.push_back({"start", 0, 0, 0}); }
    void load(AdFormat, std::uint64_t ad, std::uint64_t ticket, const std::string&, const AdRequest&,
              double) override {
        calls.push_back({"load", ad, ticket, 0});
    }
    void show(AdFormat, std::uint64_t ad, std::uint64_t ticket, std::uint64_t show, double) override {
        calls.push_back({"show", ad, ticket, show});
    }
    void frame(double) override { ++frames; }

    // Pushes the reports from a new thread, one after another; the main loop keeps running.
    void answerFromThread(std::vector<AdServiceEvent> events) {
        // The thread owns its copy of the events, but it reaches m_queue and answered through
        // this, so the service has to outlive it.
        m_threads.emplace_back([this, events = std::move(events)] {
            for (const AdServiceEvent& e : events) {
                m_queue.push(e);
                std::this_thread::yield();
            }
            // Raised only after the last push, so whoever sees the new count knows that the whole
            // batch is in the queue.
            ++answered;
        });
    }
    void join() {
        for (std::thread& t : m_threads) t.join();
        // Clearing makes a second join do nothing: settle joins after each batch and the
        // destructor joins again.
        m_threads.clear();
    }
    // Searches from the newest call back, and throws when there is none, which fails the test at
    // once. The reference points into calls, where a later push_back may move the elements, so
    // tests copy the result before they go on.
    const Call& last(const std::string& what) const {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->what == what) return *it;
        throw std::runtime_error("no call " + what);
    }

    std::vector<Call> calls;
    int frames = 0;
    std::atomic<int> answered{0};

private:
    AdEventQueue& m_queue;
    std::vector<std::thread> m_threads;
};

using Type = AdServiceEvent::Type;
// The third value is the load's ticket for Loaded and FailedToLoad, but the show's ticket for
// Closed and Rewarded.
AdServiceEvent event(Type type, std::uint64_t ad, std::uint64_t ticket) { return {type, ad, ticket, "net", {}}; }

class AdDelivery : public ::testing::Test {
protected:
    AdDelivery() {
        w.ads().replaceService([this](AdEventQueue& q) {
            auto s = std::make_unique<ScriptedService>(q);
            // The fixture keeps only a raw pointer for reading calls and pushing reports;
            // ownership leaves with the returned unique_ptr.
            service = s.get();
            return s;
        });
        w.ads().start("app");
        w.probe().listen(video());
    }
    RewardedVideoAd& video() { return w.ads().rewardedVideo(); }
    std::vector<std::string>& heard() { return w.probe().heard; }
    // Runs frames while the thread pushes, then waits for it and runs one more input phase.
    void settle() {
        w.t.run().until([&] { return service->answered.load() == expected; }, 0.1);
        // The join makes certain that the last push has happened, so the frame after it can
        // deliver reports that came too late for the frames before.
        service->join();
        w.t.run().frames(1);
    }
    void answer(std::vector<AdServiceEvent> events) {
        // Both counts run on through the whole test: the second answer waits until answered is 2,
        // not 1. Raising expected before settle keeps an earlier batch from satisfying the wait.
        ++expected;
        service->answerFromThread(std::move(events));
        settle();
    }
    // A loaded and shown video; returns the show's ticket.
    std::uint64_t loadAndShow() {
        video().load(AdRequest::makeDefault(), "unit");
        const auto load = service->last("load");
        answer({event(Type::Loaded, load.ad, load.ticket)});
        video().show();
        return service->last("show").show;
    }

    // The captures are declared before the world, so they are built before it and destroyed after
    // it, and cover its start and its end.
    TraceCapture trace;
    LogCapture log;
    AdsWorld w;
    ScriptedService* service = nullptr;
    int expected = 0;
};

TEST_F(AdDelivery, ReportsFromAnotherThreadReachHandlersOnTheMainLoop) {
    std::thread::id handlerThread;
    video().loaded.subscribe(w.probe(), "OnLoadedThread", [&] { handlerThread = std::this_thread::get_id(); });
    video().load(AdRequest::makeDefault(), "unit");
    const auto load = service->last("load");
    answer({event(Type::Loaded, load.ad, load.ticket)});
    EXPECT_EQ(heard(), std::vector<std::string>{"loaded"});
    // settle runs the frames on the test's own thread, so this is the main loop's id. Had the
    // handler not run, handlerThread would still hold the id of no thread and the check would
    // fail.
    EXPECT_EQ(handlerThread, std::this_thread::get_id());
    EXPECT_TRUE(video().isLoaded());
}

TEST_F(AdDelivery, AnAnswerToAReplacedLoadIsDropped) {
    video().load(AdRequest::makeDefault(), "unit");
    const auto first = service->last("load");
    video().load(AdRequest::makeDefault(), "unit");
    const auto second = service->last("load");
    // Both kinds of answer carry the first load's ticket: neither the failure nor the success may
    // touch the second load, which is still waiting.
    answer({event(Type::FailedToLoad, first.ad, first.ticket), event(Type::Loaded, first.ad, first.ticket)});
    EXPECT_TRUE(heard().empty());
    EXPECT_FALSE(video().isLoaded());
    answer({event(Type::Loaded, second.ad, second.ticket), event(Type::Loaded, second.ad, second.ticket)});
    EXPECT_EQ(heard(), std::vector<std::string>{"loaded"}) << "the second answer of the same load is dropped too";
    EXPECT_TRUE(log.contains("a later load replaced that request"));
}

TEST_F(AdDelivery, EachShowClosesOnceAndRewardsOnceInWhicheverOrder) {
    struct Case {
        const char* name;
        std::vector<Type> reports;
        std::vector<std::string> heard;
    };
    // Each row lists the reports in the order pushed and the handlers expected to run. In the
    // third, four reports give two calls, because the second Rewarded and the second Closed find
    // their show already settled.
    const Case cases[] = {
        {"rewarded then closed", {Type::Rewarded, Type::Closed}, {"rewarded", "closed"}},
        {"closed then rewarded", {Type::Closed, Type::Rewarded}, {"closed", "rewarded"}},
        {"everything twice", {Type::Rewarded, Type::Closed, Type::Rewarded, Type::Closed}, {"rewarded", "closed"}},
        {"closed twice, no reward", {Type::Closed, Type::Closed}, {"closed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint64_t show = loadAndShow();
        // loadAndShow has already made the probe hear "loaded"; clearing leaves only what this
        // row's reports cause.
        heard().clear();
        std::vector<AdServiceEvent> events;
        for (Type t : c.reports) events.push_back(event(t, video().id(), show));
        answer(events);
        EXPECT_EQ(heard(), c.heard);
    }
}

TEST_F(AdDelivery, ReportsNamingNoKnownAdOrShowAreDropped) {
    const std::uint64_t show = loadAndShow();
    heard().clear();
    // Each report is wrong in one way or more: the video with a show ticket that is not its own,
    // an unknown ad 999 with a made-up ticket and with the real show's ticket, and the video with
    // a load ticket that is not its own. A match on the ad alone or on the ticket alone is
    // therefore not enough.
    answer({event(Type::Closed, video().id(), show + 100), event(Type::Rewarded, video().id(), show + 100),
            event(Type::Loaded, 999, 1), event(Type::Closed, 999, show), event(Type::Loaded, video().id(), 12345)});
    EXPECT_TRUE(heard().empty());
    // The trace shows that the ad system itself took no close, not merely that no handler heard
    // one.
    EXPECT_TRUE(trace.events("ad.closed").empty());
}

TEST_F(AdDelivery, AnInterstitialNeverEarnsAReward) {
    auto ad = w.ads().createInterstitial("unit");
    w.probe().listen(*ad);
    ad->load(AdRequest::makeDefault());
    const auto load = service->last("load");
    answer({event(Type::Loaded, load.ad, load.ticket)});
    ad->show();
    const auto shown = service->last("show");
    // The ad and the show ticket are both right, and the reward comes before the close, so only
    // the ad's format can be the reason to drop it.
    answer({event(Type::Rewarded, shown.ad, shown.show), event(Type::Closed, shown.ad, shown.show)});
    EXPECT_EQ(heard(), (std::vector<std::string>{"loaded", "closed"}));
    EXPECT_TRUE(trace.events("ad.rewarded").empty());
}

TEST_F(AdDelivery, AnUnansweredLoadWaitsForeverWithoutHarm) {
    video().load(AdRequest::makeDefault(), "unit");
    video().show(); // nothing loaded: nothing shown
    w.t.run().seconds(20);
    EXPECT_FALSE(video().isLoaded());
    EXPECT_TRUE(video().isLoading());
    EXPECT_TRUE(heard().empty());
    for (const auto& c : service->calls) EXPECT_NE(c.what, "show");
    // Twenty seconds at 60 frames each come to 1200 calls at least, all while the load is still
    // pending.
    EXPECT_GE(service->frames, 20 * 60) << "the service is asked every frame";
}

TEST_F(AdDelivery, ReportsForARemovedListenerOrADroppedInterstitialGoNowhere) {
    auto ad = w.ads().createInterstitial("unit");
    w.probe().listen(*ad);
    ad->load(AdRequest::makeDefault());
    const auto interstitialLoad = service->last("load");
    video().load(AdRequest::makeDefault(), "unit");
    const auto videoLoad = service->last("load");
    // Drops the test's reference to the interstitial while its load is unanswered; destroying the
    // probe then removes the listener of both ads. The frame that follows lets this take effect
    // before the reports arrive.
    ad.reset();
    w.t.world().findByName("Probe")->destroy();
    w.t.run().frames(1);
    answer({event(Type::Loaded, interstitialLoad.ad, interstitialLoad.ticket),
            event(Type::Loaded, videoLoad.ad, videoLoad.ticket)});
    EXPECT_TRUE(video().isLoaded()) << "the shared video still takes its answer";
    // The test never unsubscribes: the subscription went away with the probe that owned it.
    EXPECT_EQ(video().loaded.subscriberCount(), 0u);
    // Two Loaded reports went in, but only the video's leaves a trace; the interstitial's found no
    // ad to go to.
    EXPECT_EQ(trace.events("ad.loaded").size(), 1u);
}

TEST_F(AdDelivery, AFailingHandlerIsLoggedAndTheOthersStillRun) {
    // The fixture's listener subscribed first, then this one, then "After", so the throw happens
    // with a handler still to come. The log must name the subscription that failed.
    video().loaded.subscribe(w.probe(), "Broken", [] { throw SceneDataError("a lookup in the handler failed"); });
    int after = 0;
    video().loaded.subscribe(w.probe(), "After", [&] { ++after; });
    video().load(AdRequest::makeDefault(), "unit");
    const auto load = service->last("load");
    answer({event(Type::Loaded, load.ad, load.ticket)});
    EXPECT_EQ(after, 1);
    EXPECT_EQ(heard(), std::vector<std::string>{"loaded"});
    ASSERT_FALSE(log.errors().empty());
    EXPECT_NE(log.joined().find("Broken"), std::string::npos) << log.joined();
}

TEST_F(AdDelivery, AHandlerThatUnsubscribesAnotherKeepsItFromThisEvent) {
    int second = 0;
    // Unsubscribing by owner removes every subscription of the probe on this event: "First" itself
    // while it is running, "Second" after it and the fixture's own listener. That is why the count
    // ends at 0 and "Second" is skipped although it was subscribed when the event began.
    video().closed.subscribe(w.probe(), "First", [&] { video().closed.unsubscribe(w.probe()); });
    video().closed.subscribe(w.probe(), "Second", [&] { ++second; });
    const std::uint64_t show = loadAndShow();
    answer({event(Type::Closed, video().id(), show)});
    EXPECT_EQ(second, 0);
    EXPECT_EQ(video().closed.subscriberCount(), 0u);
}

// The inner block ends the world while kept still holds the ad. Calls on it afterwards must log a
// line and do nothing else, and the log is declared outside the block so that it is still there to
// catch them.
TEST(AdObjects, OutlivingTheirWorldIsHarmless) {
    std::shared_ptr<InterstitialAd> kept;
    LogCapture log;
    {
        AdsWorld w;
        kept = w.ads().createInterstitial("unit");
    }
    kept->load(AdRequest::makeDefault());
    kept->show();
    EXPECT_FALSE(kept->isLoaded());
    EXPECT_TRUE(log.contains("after its world ended"));
}

} // namespace
