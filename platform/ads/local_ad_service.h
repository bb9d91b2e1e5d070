#pragma once
// LocalAdService: the built-in ad service, a real one that needs no network. Its own thread
// plays the ad server: it decides each load's fill from a seeded random sequence, answers after
// the configured latency, and reports rewards and closes; the main thread shows the
// placeholder (ad_placeholder.h) and passes the viewer's actions to that thread.
//
// Time: latency and countdowns count seconds of the run's unscaled clock, which the main loop
// hands to the server thread every frame (frames x frame time in headless runs; it runs on
// while the game is paused, as a network does). Deterministic runs (headless) wait each frame
// until the server has answered everything due by then, so a seed and an input script always
// give the same frames; windowed runs take the answers whenever they come.

#include <functional>
#include <memory>

#include "platform/ads/ad_placeholder.h"
#include "platform/ads/ad_service.h"
#include "platform/ads/local_ad_settings.h"

namespace engine {

class AdSystem;
class World;

class LocalAdService : public AdService {
public:
    struct Options {
        bool deterministic = true;
        // Read when the service starts (the deployment configuration and the environment).
        std::function<LocalAdSettings()> settings;
        std::uint64_t defaultSeed = 1; // the run's --seed, when the settings name none
    };

    LocalAdService(World& world, AdEventQueue& queue, Options options);
    ~LocalAdService() override;

    void start(const std::string& appId, double now) override;
    void load(AdFormat format, std::uint64_t ad, std::uint64_t ticket, const std::string& adUnitId,
              const AdRequest& request, double now) override;
    void show(AdFormat format, std::uint64_t ad, std::uint64_t loadTicket, std::uint64_t showTicket,
              double now) override;
    void frame(double now) override;

    const LocalAdSettings& settings() const { return m_settings; }
    AdPlaceholder& placeholder() { return m_placeholder; }

    class Server; // the server thread

private:
    Options m_options;
    LocalAdSettings m_settings;
    std::unique_ptr<Server> m_server;
    AdPlaceholder m_placeholder;
    bool m_posted = false; // commands went to the server since its last tick
};

// Adds the advertising service to `world` with the local service behind it, after the
// interface (so a close pressed on the ad reaches the game in the same frame), and makes the
// placeholder's controls known to input scripts.
AdSystem& installLocalAds(World& world, LocalAdService::Options options);

} // namespace engine
