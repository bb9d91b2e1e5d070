#pragma once
// The words the game and the advertising services share: the two formats, a request, a reward,
// and what a service reports about an ad.

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

enum class AdFormat { Rewarded, Interstitial };

// "rewarded" or "interstitial", as trace lines write it.
const char* adFormatName(AdFormat format);

// What a load asks the network for. The default request has no options.
struct AdRequest {
    std::vector<std::string> keywords; // words describing the app's content; none by default

    static AdRequest makeDefault() { return {}; }
};

// What a viewer earned by watching a rewarded video to the end.
struct AdReward {
    std::string type;
    double amount = 0;
};

// One report of a service about one ad object. Services may push these from any thread; the
// platform hands them to the main loop in the input phase.
struct AdServiceEvent {
    enum class Type { Loaded, FailedToLoad, Rewarded, Closed };
    Type type = Type::Loaded;
    std::uint64_t ad = 0;     // the ad object's id
    std::uint64_t ticket = 0; // the load's ticket (Loaded, FailedToLoad) or the show's (Rewarded, Closed)
    std::string message;      // FailedToLoad: why, in the network's words
    AdReward reward;          // Rewarded
};

const char* adEventName(AdServiceEvent::Type type);

} // namespace engine
