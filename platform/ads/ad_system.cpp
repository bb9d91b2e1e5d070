/*
 * Connects the ad objects the game holds with the AdService that serves them. Requests go down
 * through load() and show(), each stamped with a new ticket from one counter; reports come back
 * through m_queue, and input() passes them to deliver(), which finds the ad by id and checks the
 * ticket before changing state or telling subscribers. Ad objects reach the system through a
 * shared AdLink, since the game may keep them longer than the system lives. Each show also places
 * a hold on the game, released when its Closed report is accepted.
 */
#include "platform/ads/ad_system.h"

#include "platform/core/errors.h"
#include "platform/core/log.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"

namespace engine {

namespace {
constexpr std::size_t kShowsKept = 16; // enough for any late report a service could still send

// The name show() holds under and deliver() releases by, so both must build it the same way. The
// ticket keeps shows apart: ticket 7 of the rewarded video gives "ad rewarded 7".
std::string holdName(const FullScreenAd& ad, std::uint64_t showTicket) {
    return std::string("ad ") + adFormatName(ad.format()) + " " + std::to_string(showTicket);
}
} // namespace

const char* adFormatName(AdFormat format) { return format == AdFormat::Rewarded ? "rewarded" : "interstitial"; }

const char* adEventName(AdServiceEvent::Type type) {
    switch (type) {
    case AdServiceEvent::Type::Loaded: return "loaded";
    case AdServiceEvent::Type::FailedToLoad: return "failed-to-load";
    case AdServiceEvent::Type::Rewarded: return "rewarded";
    case AdServiceEvent::Type::Closed: return "closed";
    }
    return "unknown";
}

// --- the ad objects

FullScreenAd::FullScreenAd(AdFormat format, std::uint64_t id, std::shared_ptr<detail::AdLink> link)
    : m_format(format), m_id(id), m_link(std::move(link)) {}

FullScreenAd::~FullScreenAd() = default;

void FullScreenAd::startLoad(const AdRequest& request, const std::string& adUnitId) {
    if (!m_link->system) {
        log::warning("advertising: a ", adFormatName(m_format), " ad was loaded after its world ended; ignored");
        return;
    }
    m_link->system->load(*this, request, adUnitId);
}

void FullScreenAd::show() {
    if (!m_link->system) {
        log::warning("advertising: a ", adFormatName(m_format), " ad was shown after its world ended; ignored");
        return;
    }
    m_link->system->show(*this);
}

FullScreenAd::ShowRecord* FullScreenAd::findShow(std::uint64_t ticket) {
    for (ShowRecord& r : m_shows)
        if (r.ticket == ticket) return &r;
    return nullptr;
}

// --- the system

AdSystem::AdSystem(ServiceFactory makeService) : m_link(std::make_shared<detail::AdLink>()) {
    m_link->system = this;
    // `new` instead of make_shared, because the constructor is private and open to AdSystem as a
    // friend. m_ads keeps a weak_ptr; m_rewarded is what keeps the video alive.
    m_rewarded.reset(new RewardedVideoAd(++m_nextAd, m_link));
    m_ads[m_rewarded->id()] = m_rewarded;
    m_service = makeService(m_queue);
}

AdSystem::~AdSystem() {
    // Cut first, so an ad object the game still holds logs a warning instead of calling into a
    // system that is going away.
    m_link->system = nullptr;
    m_service.reset(); // joins its threads before the queue goes
}

AdSystem* AdSystem::find(World& world) { return world.system<AdSystem>(); }

AdSystem& AdSystem::of(World& world) {
    if (AdSystem* s = find(world)) return *s;
    throwSceneDataError("this world has no advertising service");
}

double AdSystem::now() const { return world().time().unscaledTime(); }

void AdSystem::start(const std::string& appId) {
    // m_started is tested too because m_appId is empty before the first start. An empty id later
    // on leaves the running service and its id as they were.
    if (m_started && appId == m_appId) return;
    if (appId.empty()) {
        log::error("advertising: the service cannot start without an application id "
                   "(set ads.appId in the deployment configuration); every load will fail");
        return;
    }
    if (m_started) log::info("advertising: started again with application id \"", appId, "\"");
    m_started = true;
    m_appId = appId;
    m_service->start(appId, now());
}

std::shared_ptr<InterstitialAd> AdSystem::createInterstitial(std::string adUnitId) {
    std::shared_ptr<InterstitialAd> ad(new InterstitialAd(++m_nextAd, m_link, std::move(adUnitId)));
    // Interstitials the game dropped leave expired entries behind; sweeping them at each creation
    // keeps the map from growing without end.
    std::erase_if(m_ads, [](const auto& entry) { return entry.second.expired(); });
    m_ads[ad->id()] = ad;
    return ad;
}

void AdSystem::replaceService(ServiceFactory makeService) {
    // The old service goes first, so it can push nothing more; then its leftover reports are
    // thrown away, and only then does the new one get the queue.
    m_service.reset();
    m_queue.drain();
    m_service = makeService(m_queue);
    if (m_started) m_service->start(m_appId, now());
}

void AdSystem::load(FullScreenAd& ad, const AdRequest& request, const std::string& adUnitId) {
    ad.m_state = FullScreenAd::State::Loading;
    // Makes any earlier load stale: once load 4 is replaced by load 6, a report carrying 4 no
    // longer matches.
    ad.m_loadTicket = ++m_nextTicket;
    trace::emit("ad.requested", adFormatName(ad.format()));
    m_service->load(ad.format(), ad.id(), ad.m_loadTicket, adUnitId, request, now());
}

void AdSystem::show(FullScreenAd& ad) {
    if (!ad.isLoaded()) {
        log::info("advertising: show() on a ", adFormatName(ad.format()), " ad with nothing loaded; nothing shown");
        return;
    }
    // Used up before the service is asked, so a second show() without a new load shows nothing.
    // m_loadTicket stays, as the service finds the ad by it.
    ad.m_state = FullScreenAd::State::Empty;
    const std::uint64_t showTicket = ++m_nextTicket;
    ad.m_shows.push_back({showTicket});
    if (ad.m_shows.size() > kShowsKept) ad.m_shows.pop_front();
    trace::emit("ad.shown", adFormatName(ad.format()));
    // The ad covers the game as it would on a phone: the game holds until it closes.
    world().holds().hold(holdName(ad, showTicket), now(), kHoldSeconds);
    m_service->show(ad.format(), ad.id(), ad.m_loadTicket, showTicket, now());
}

void AdSystem::input() {
    // Runs before the drain so that reports pushed during it arrive this frame. The drain takes
    // one batch; anything pushed while handlers run waits for the next frame.
    m_service->frame(now());
    for (const AdServiceEvent& event : m_queue.drain()) deliver(event);
}

void AdSystem::deliver(const AdServiceEvent& event) {
    using Type = AdServiceEvent::Type;
    auto it = m_ads.find(event.ad);
    std::shared_ptr<FullScreenAd> ad = it == m_ads.end() ? nullptr : it->second.lock();
    // Reports about an interstitial the game has let go of are of no interest to anyone.
    if (!ad) return;
    const char* format = adFormatName(ad->format());
    auto drop = [&](const char* why) {
        log::warning("advertising: dropped a ", adEventName(event.type), " report of the ", format, " ad (", why, ")");
    };

    switch (event.type) {
    case Type::Loaded:
    case Type::FailedToLoad: {
        // With m_loadTicket at 6, a report for 4 was replaced by a later load; a second report for
        // 6 finds the state no longer Loading. Both are dropped.
        if (ad->m_state != FullScreenAd::State::Loading || event.ticket != ad->m_loadTicket)
            return drop(event.ticket < ad->m_loadTicket ? "a later load replaced that request"
                                                        : "no load of it is waiting for an answer");
        if (event.type == Type::Loaded) {
            // Set before the event, so a handler already sees isLoaded() and can call show().
            ad->m_state = FullScreenAd::State::Loaded;
            trace::emit("ad.loaded", format);
            ad->loaded.emit();
        } else {
            ad->m_state = FullScreenAd::State::Empty;
            trace::emit("ad.failed", std::string(format) + " " + trace::quoted(event.message));
            ad->failedToLoad.emit(event.message);
        }
        return;
    }
    case Type::Rewarded: {
        FullScreenAd::ShowRecord* record = ad->findShow(event.ticket);
        auto* video = dynamic_cast<RewardedVideoAd*>(ad.get());
        if (!video) return drop("an interstitial earns no reward");
        if (!record) return drop("it names no show of this ad");
        // `closed` is not looked at here, so a reward that arrives after the close still counts.
        if (record->rewarded) return drop("that show was rewarded already");
        record->rewarded = true;
        trace::emit("ad.rewarded");
        video->rewarded.emit(event.reward);
        return;
    }
    case Type::Closed: {
        FullScreenAd::ShowRecord* record = ad->findShow(event.ticket);
        if (!record) return drop("it names no show of this ad");
        if (record->closed) return drop("that show was closed already");
        record->closed = true;
        // The hold ends before subscribers hear of the close.
        world().holds().release(holdName(*ad, event.ticket), "closed");
        trace::emit("ad.closed", format);
        ad->closed.emit();
        return;
    }
    }
}

} // namespace engine
