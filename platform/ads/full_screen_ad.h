#pragma once
// The ad objects the game holds: the shared rewarded video and interstitials. Each keeps one
// ad at a time: a load asks the service for a fresh one (dropping the one it held or was
// waiting for), isLoaded() turns true when the service answered with an ad, show() puts it on
// screen and uses it up. Events arrive on the main loop in the input phase (see AdSystem).
//
// Guarantees to subscribers, whatever the service does: an answer to a load that a later load
// replaced is dropped; each show reports closed at most once and rewarded at most once, in
// whichever order the service sends them; events of removed subscribers are not delivered.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "platform/ads/ad_signal.h"
#include "platform/ads/ad_types.h"

namespace engine {

class AdSystem;
namespace detail {
struct AdLink; // the ad objects' way back to their system, cut when it goes
}

class FullScreenAd {
public:
    virtual ~FullScreenAd();
    FullScreenAd(const FullScreenAd&) = delete;
    FullScreenAd& operator=(const FullScreenAd&) = delete;

    AdFormat format() const { return m_format; }
    std::uint64_t id() const { return m_id; }
    // An ad has loaded and has not been shown yet.
    bool isLoaded() const { return m_state == State::Loaded; }
    bool isLoading() const { return m_state == State::Loading; }
    // Puts the loaded ad on screen (after any ad already there); without one, nothing happens.
    void show();

    AdSignal<> loaded;
    AdSignal<std::string> failedToLoad; // the network's message
    AdSignal<> closed;

protected:
    FullScreenAd(AdFormat format, std::uint64_t id, std::shared_ptr<detail::AdLink> link);
    void startLoad(const AdRequest& request, const std::string& adUnitId);

private:
    friend class AdSystem;
    enum class State { Empty, Loading, Loaded };
    struct ShowRecord {
        std::uint64_t ticket;
        bool rewarded = false;
        bool closed = false;
    };
    ShowRecord* findShow(std::uint64_t ticket);

    AdFormat m_format;
    std::uint64_t m_id;
    std::shared_ptr<detail::AdLink> m_link;
    State m_state = State::Empty;
    std::uint64_t m_loadTicket = 0;
    std::deque<ShowRecord> m_shows; // the latest shows, for late and repeated reports
};

// The one rewarded video of a world: AdSystem::rewardedVideo().
class RewardedVideoAd : public FullScreenAd {
public:
    void load(const AdRequest& request, const std::string& adUnitId) { startLoad(request, adUnitId); }

    AdSignal<AdReward> rewarded;

private:
    friend class AdSystem;
    RewardedVideoAd(std::uint64_t id, std::shared_ptr<detail::AdLink> link)
        : FullScreenAd(AdFormat::Rewarded, id, std::move(link)) {}
};

// An interstitial for one ad-unit id: AdSystem::createInterstitial(). Holders own it; the
// service's later reports about a dropped interstitial are ignored.
class InterstitialAd : public FullScreenAd {
public:
    const std::string& adUnitId() const { return m_adUnitId; }
    void load(const AdRequest& request) { startLoad(request, m_adUnitId); }

private:
    friend class AdSystem;
    InterstitialAd(std::uint64_t id, std::shared_ptr<detail::AdLink> link, std::string adUnitId)
        : FullScreenAd(AdFormat::Interstitial, id, std::move(link)), m_adUnitId(std::move(adUnitId)) {}
    std::string m_adUnitId;
};

} // namespace engine
