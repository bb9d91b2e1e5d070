/*
 * Plays an ad network inside the process. The main-thread side turns each call into a Command for
 * Server, which keeps pending loads, filled ads and running shows, and pushes its reports into the
 * AdEventQueue. A load gets its outcome when it is processed but is answered by the first Tick at
 * or after its due time; frame() posts those ticks. A show goes both to the server and to the
 * AdPlaceholder, whose callbacks return as CountdownEnded and Dismiss commands. Without threads
 * the same commands run on the caller's thread as they are posted.
 */
#include "platform/ads/local_ad_service.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <random>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/ads/ad_system.h"
#include "platform/core/log.h"
#include "platform/core/threading.h"
#include "platform/core/world.h"
#include "platform/ui/ui_system.h"

namespace engine {

namespace {

// What nextDue() gives when no load is pending: every clock reading lies before it, so the idle
// test in frame() holds.
constexpr double kNever = std::numeric_limits<double>::infinity();
constexpr double kClockSlack = 1e-9; // frame clocks are sums of floats
// A server that does not answer in this long is broken; the frame goes on without it.
constexpr auto kSettleTimeout = std::chrono::seconds(10);

// One message to the server, for all kinds; the notes name the kinds that use a field. It carries
// copies, so the two threads share none of its data.
struct Command {
    enum class Kind { Start, Load, Show, CountdownEnded, Dismiss, Tick, Stop };
    Kind kind = Kind::Tick;
    AdFormat format = AdFormat::Interstitial;
    std::uint64_t ad = 0;
    std::uint64_t ticket = 0; // load ticket (Load, Show)
    std::uint64_t show = 0;   // show ticket (Show, CountdownEnded, Dismiss)
    std::uint64_t tick = 0;   // sequence number (Tick)
    std::string text;         // app id (Start), ad-unit id (Load)
    double now = 0;
    LocalAdSettings settings; // Start
    std::uint64_t seed = 1;   // Start
};

} // namespace

// --- the server thread

class LocalAdService::Server {
public:
    // Without threads (the web build) the server answers on the caller's thread, at once.
    explicit Server(AdEventQueue& queue) : m_queue(queue) {
        // Where this does not run, m_thread stays unjoinable, and that is what post(), tick() and
        // the destructor test to choose the direct path.
        if (kThreadsAvailable) m_thread = std::thread([this] { run(); });
    }

    // Stop queues behind everything posted earlier, so those commands are still processed. After
    // the join nothing pushes into the event queue any more, and its owner may destroy it.
    ~Server() {
        if (!m_thread.joinable()) return;
        Command stop;
        stop.kind = Command::Kind::Stop;
        post(std::move(stop));
        m_thread.join();
    }

    void post(Command command) {
        if (!m_thread.joinable()) return process(command);
        {
            std::lock_guard lock(m_mutex);
            m_commands.push_back(std::move(command));
        }
        m_wake.notify_one();
    }

    // Hands the clock over; with `wait`, returns once everything due by `now` is answered.
    void tick(double now, bool wait) {
        Command c;
        c.kind = Command::Kind::Tick;
        c.now = now;
        if (!m_thread.joinable()) {
            c.tick = ++m_ticksPosted;
            return process(c);
        }
        std::unique_lock lock(m_mutex);
        // Numbered and queued under one lock, so tick numbers stand in the queue in rising order.
        c.tick = ++m_ticksPosted;
        const std::uint64_t tick = c.tick;
        m_commands.push_back(std::move(c));
        m_wake.notify_one();
        if (!wait) return;
        // Commands are processed in order, so once m_ticksDone reaches this number everything
        // posted before the tick has been handled too. The wait gives the mutex up, which lets the
        // server record its progress. A timeout is logged the first time and passed over in
        // silence after that.
        if (!m_answered.wait_for(lock, kSettleTimeout, [&] { return m_ticksDone >= tick; }) && !m_warnedStuck) {
            m_warnedStuck = true;
            log::error("advertising: the local ad server did not answer within ", kSettleTimeout.count(),
                       " s; its reports will come late");
        }
    }

    // The earliest answer still to give (after the last tick answered).
    double nextDue() const { return m_nextDue.load(); }

private:
    // A load whose outcome is already decided and is held back until `due`. `message` matters when
    // `filled` is false.
    struct Pending {
        AdFormat format;
        std::uint64_t ad;
        std::uint64_t ticket;
        double due;
        bool filled;
        std::string message;
    };
    struct Showing {
        AdFormat format;
        std::uint64_t ad;
        bool earned = false;
    };

    void run() {
        for (;;) {
            std::deque<Command> batch;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [&] { return !m_commands.empty(); });
                // Takes the whole batch and works on it unlocked: the main thread can go on
                // posting, and tick() below locks m_mutex itself, which would deadlock if it were
                // still held here.
                batch.swap(m_commands);
            }
            for (Command& c : batch) {
                if (c.kind == Command::Kind::Stop) return;
                process(c);
            }
        }
    }

    void process(Command& c) {
        using Kind = Command::Kind;
        switch (c.kind) {
        case Kind::Start:
            // Seeded at the first start alone, so a start with another application id carries on
            // the sequence of draws instead of repeating it. The settings are replaced each time.
            if (!m_started) m_random.seed(c.seed);
            m_started = true;
            m_settings = c.settings;
            return;
        case Kind::Load: return load(c);
        case Kind::Show: {
            auto it = m_inventory.find(c.ad);
            // The ticket has to match as well: an ad filled for load 4 does not serve a show that
            // names load 6.
            if (it == m_inventory.end() || it->second != c.ticket) {
                // Nothing of ours to show: close at once so nobody waits on it.
                log::warning("advertising: asked to show a ", adFormatName(c.format), " ad the server never filled");
                push({AdServiceEvent::Type::Closed, c.ad, c.show, {}, {}});
                return;
            }
            m_inventory.erase(it);
            m_showing[c.show] = {c.format, c.ad};
            return;
        }
        case Kind::CountdownEnded: {
            auto it = m_showing.find(c.show);
            // Interstitial countdowns arrive here too and earn nothing; `earned` keeps a repeated
            // command from paying twice.
            if (it == m_showing.end() || it->second.format != AdFormat::Rewarded || it->second.earned) return;
            it->second.earned = true;
            push({AdServiceEvent::Type::Rewarded, it->second.ad, c.show, {}, {"reward", 1}});
            return;
        }
        case Kind::Dismiss: {
            auto it = m_showing.find(c.show);
            // A show refused above was closed there and never entered m_showing, so its later
            // dismissal ends here without a second Closed.
            if (it == m_showing.end()) return;
            push({AdServiceEvent::Type::Closed, it->second.ad, c.show, {}, {}});
            m_showing.erase(it);
            return;
        }
        case Kind::Tick: return tick(c);
        case Kind::Stop: return;
        }
    }

    void load(const Command& c) {
        // A new load of an ad replaces the answer it was waiting for and the ad it held.
        std::erase_if(m_pending, [&](const Pending& p) { return p.ad == c.ad; });
        m_inventory.erase(c.ad);
        // Starts as a failure due at once, so the two error branches below need no more than a
        // message. Even these wait for the next tick to be reported.
        Pending p{c.format, c.ad, c.ticket, c.now, false, {}};
        if (!m_started) {
            p.message = "the advertising service has not been started with an application id";
        } else if (c.text.empty()) {
            p.message = "no ad-unit id (set it in the deployment configuration)";
        } else {
            // 53 random bits as a number in [0, 1): the same on every standard library.
            const double draw = double(m_random() >> 11) * 0x1.0p-53;
            // `draw` stays below 1, so a rate of 1 fills every load and a rate of 0 none. One
            // number is drawn per load that gets this far, which makes the outcomes depend on the
            // seed and the order of loads.
            p.filled = draw < m_settings.fillRateAt(c.now);
            if (!p.filled) p.message = "No fill";
            // A load at 2.0 with a latency of 0.5 is answered by the first tick that reaches 2.5.
            p.due = c.now + m_settings.latency;
        }
        m_pending.push_back(std::move(p));
    }

    void tick(const Command& c) {
        std::vector<Pending> due;
        std::erase_if(m_pending, [&](Pending& p) {
            // The slack counts a clock at 2.4999999999 as having reached 2.5.
            if (p.due > c.now + kClockSlack) return false;
            due.push_back(std::move(p));
            return true;
        });
        // A tick may cover several answers, and they go out in the order they fell due: at 3.0,
        // one due at 2.5 comes before one due at 2.8. Equal times go by ticket, the older load
        // first.
        std::stable_sort(due.begin(), due.end(), [](const Pending& a, const Pending& b) {
            return a.due != b.due ? a.due < b.due : a.ticket < b.ticket;
        });
        for (Pending& p : due) {
            if (p.filled) {
                // The ticket kept here is what a later Show command must name.
                m_inventory[p.ad] = p.ticket;
                push({AdServiceEvent::Type::Loaded, p.ad, p.ticket, {}, {}});
            } else {
                push({AdServiceEvent::Type::FailedToLoad, p.ad, p.ticket, std::move(p.message), {}});
            }
        }
        double next = kNever;
        for (const Pending& p : m_pending) next = std::min(next, p.due);
        // Stored before m_ticksDone, so a frame that waited for this tick reads the due time that
        // belongs to it.
        m_nextDue = next;
        {
            std::lock_guard lock(m_mutex);
            // Changed under the mutex because the waiter tests it under the mutex; otherwise the
            // change could fall between its test and its sleep, and the wake-up would be lost.
            m_ticksDone = c.tick;
        }
        m_answered.notify_all();
    }

    void push(AdServiceEvent event) { m_queue.push(std::move(event)); }

    AdEventQueue& m_queue;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_answered;
    std::deque<Command> m_commands;
    std::uint64_t m_ticksPosted = 0;
    std::uint64_t m_ticksDone = 0;
    bool m_warnedStuck = false;
    // Atomic because the main thread reads it without the mutex. Ticks alone update it, so a load
    // posted since the last one is not counted; m_posted covers that gap in frame().
    std::atomic<double> m_nextDue{kNever};

    // The server's own state: touched by its thread only.
    bool m_started = false;
    LocalAdSettings m_settings;
    std::mt19937_64 m_random;
    std::vector<Pending> m_pending;
    std::unordered_map<std::uint64_t, std::uint64_t> m_inventory; // ad -> the load ticket it holds
    std::unordered_map<std::uint64_t, Showing> m_showing;         // show ticket -> what is on screen

    std::thread m_thread; // last: starts once everything above exists (none without threads)
};

// --- the main-thread side

LocalAdService::LocalAdService(World& world, AdEventQueue& queue, Options options)
    : m_options(std::move(options)), m_server(std::make_unique<Server>(queue)),
      m_placeholder(world, AdPlaceholder::Listener{
                               [this](const AdPlaceholder::Show& s) {
                                   Command c;
                                   c.kind = Command::Kind::CountdownEnded;
                                   c.show = s.ticket;
                                   m_server->post(std::move(c));
                                   m_posted = true;
                               },
                               [this](const AdPlaceholder::Show& s, bool) {
                                   // The `watched` flag is not needed: a countdown that ended was
                                   // posted as its own command earlier, so Rewarded is pushed
                                   // before Closed.
                                   Command c;
                                   c.kind = Command::Kind::Dismiss;
                                   c.show = s.ticket;
                                   m_server->post(std::move(c));
                                   m_posted = true;
                               }}) {}

// Defined here, where Server is a complete type, as the unique_ptr needs in order to delete it.
LocalAdService::~LocalAdService() = default;

void LocalAdService::start(const std::string& appId, double now) {
    // Read again at every start, so a restart picks up changed settings; without a source,
    // m_settings stays as it is.
    if (m_options.settings) m_settings = m_options.settings();
    Command c;
    c.kind = Command::Kind::Start;
    c.text = appId;
    c.now = now;
    c.settings = m_settings;
    c.seed = m_settings.seed.value_or(m_options.defaultSeed);
    m_server->post(std::move(c));
    m_posted = true;
    log::info("advertising: local ad service started for \"", appId, "\" (latency ", m_settings.latency,
              " s, fill rate ", m_settings.fillRate, ")");
    for (const auto& [from, rate] : m_settings.fillSchedule)
        log::info("advertising: the local fill rate becomes ", rate, " at ", from, " s");
}

void LocalAdService::load(AdFormat format, std::uint64_t ad, std::uint64_t ticket, const std::string& adUnitId,
                          const AdRequest&, double now) {
    Command c;
    c.kind = Command::Kind::Load;
    c.format = format;
    c.ad = ad;
    c.ticket = ticket;
    c.text = adUnitId;
    c.now = now;
    m_server->post(std::move(c));
    m_posted = true;
}

void LocalAdService::show(AdFormat format, std::uint64_t ad, std::uint64_t loadTicket, std::uint64_t showTicket,
                          double now) {
    Command c;
    c.kind = Command::Kind::Show;
    c.format = format;
    c.ad = ad;
    c.ticket = loadTicket;
    c.show = showTicket;
    // Posted before the placeholder gets the show: a countdown of 0 ends inside enqueue(), and its
    // CountdownEnded must find the show already known to the server.
    m_server->post(std::move(c));
    m_posted = true;
    const double countdown = format == AdFormat::Rewarded ? m_settings.rewardedSeconds : m_settings.interstitialSeconds;
    m_placeholder.enqueue({format, ad, showTicket, countdown}, now);
}

void LocalAdService::frame(double now) {
    // Comes before the idle test, because a countdown that ends or an overlay that vanished sets
    // m_posted here and is then answered in this frame.
    m_placeholder.update(now);
    // Deterministic runs skip idle frames: nothing posted and nothing due yet.
    if (m_options.deterministic && !m_posted && now + kClockSlack < m_server->nextDue()) return;
    // Deterministic runs wait for the answers, so reports land in the same frame on every run;
    // other runs go on, and a report may arrive some frames later.
    m_server->tick(now, m_options.deterministic);
    m_posted = false;
}

AdSystem& installLocalAds(World& world, LocalAdService::Options options) {
    if (UiSystem* ui = UiSystem::find(world))
        for (const char* name : {kAdCloseWidget, kAdSkipWidget}) ui->addKnownWidget(name);
    // The factory keeps its own options and gives each service a copy, but holds `world` by
    // reference, so the world must outlive it.
    return world.addSystem<AdSystem>([&world, options = std::move(options)](AdEventQueue& queue) {
        return std::make_unique<LocalAdService>(world, queue, options);
    });
}

} // namespace engine
