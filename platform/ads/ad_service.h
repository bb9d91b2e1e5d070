#pragma once
// AdService: what stands behind the ad objects, an ad network's client. The platform calls it
// on the main thread; it answers by pushing AdServiceEvents into the AdEventQueue from any
// thread it likes. The built-in LocalAdService is one; tests put in others.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ads/ad_types.h"

namespace engine {

// The hand-over from service threads to the main loop.
class AdEventQueue {
public:
    // Any thread.
    void push(AdServiceEvent event) {
        std::lock_guard lock(m_mutex);
        m_events.push_back(std::move(event));
    }
    // Main thread: everything pushed so far, in the order pushed.
    std::vector<AdServiceEvent> drain() {
        std::lock_guard lock(m_mutex);
        std::vector<AdServiceEvent> out;
        out.swap(m_events);
        return out;
    }

private:
    std::mutex m_mutex;
    std::vector<AdServiceEvent> m_events;
};

class AdService {
public:
    virtual ~AdService() = default;

    // `now` is the run's unscaled clock, seconds (frames x frame time in headless runs; it
    // runs on while the game is paused).
    virtual void start(const std::string& appId, double now) = 0;
    // Answers with Loaded or FailedToLoad carrying `ticket`. A new load of the same ad
    // replaces an unanswered one.
    virtual void load(AdFormat format, std::uint64_t ad, std::uint64_t ticket, const std::string& adUnitId,
                      const AdRequest& request, double now) = 0;
    // Shows the ad loaded under `loadTicket`; answers with Closed (and for a rewarded video,
    // Rewarded once earned) carrying `showTicket`.
    virtual void show(AdFormat format, std::uint64_t ad, std::uint64_t loadTicket, std::uint64_t showTicket,
                      double now) = 0;
    // Once per frame in the input phase, just before the queue is read.
    virtual void frame(double now) = 0;
};

} // namespace engine
