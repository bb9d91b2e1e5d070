#pragma once
// How the built-in local ad service behaves: how long a load takes, how often it finds an ad,
// how long the placeholder counts down. Set in the deployment configuration
// ("ads": {"local": {...}}) and overridden by the environment (LAB_ADS_LATENCY,
// LAB_ADS_FILL_RATE, LAB_ADS_REWARDED_SECONDS, LAB_ADS_INTERSTITIAL_SECONDS, LAB_ADS_SEED,
// LAB_ADS_FILL_SCHEDULE).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

struct LocalAdSettings {
    // Seconds of the run's unscaled clock from a load to its answer [Limit: >= 0].
    double latency = 1.0;
    // Share of loads that find an ad; the others fail with "No fill" [Limit: 0..1].
    double fillRate = 1.0;
    // Countdown of a rewarded video: the reward is earned when it ends [Limit: >= 0].
    double rewardedSeconds = 5.0;
    // Countdown of an interstitial before its close control appears [Limit: >= 0].
    double interstitialSeconds = 3.0;
    // Seed of the fill's random sequence; unset: the run's --seed.
    std::optional<std::uint64_t> seed;
    // Changes of the fill rate during a run: from each time (seconds of the unscaled clock) on,
    // loads find an ad at that rate; before the first, at fillRate. Ordered by time.
    std::vector<std::pair<double, double>> fillSchedule;

    // The fill rate for a load asked for at `now`.
    double fillRateAt(double now) const;
};

// Empty when `value` fits setting `key` ("latency", "fillRate", "rewardedSeconds",
// "interstitialSeconds"), else what is wrong with it.
std::string checkLocalAdSetting(std::string_view key, double value);
// Reads a fill schedule written "time:rate,time:rate" (times rising, rates 0..1); empty when
// the text is malformed, with what is wrong in `problem`.
std::vector<std::pair<double, double>> parseFillSchedule(std::string_view text, std::string& problem);
// Applies the LAB_ADS_* variables that are set; a malformed one is logged by name and ignored.
void applyAdEnvironment(LocalAdSettings& settings);

} // namespace engine
