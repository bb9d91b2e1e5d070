/*
 * Reads the ad service's timings, fill rate and seed from environment variables and answers which
 * fill rate holds at a given moment. Each value is parsed and checked before it is written over
 * the caller's settings, so a rejected one leaves the earlier value standing and logs a warning.
 * One range check serves both the single variables and the rates inside a schedule.
 */
#include "platform/ads/local_ad_settings.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/core/log.h"

namespace engine {

std::string checkLocalAdSetting(std::string_view key, double value) {
    if (!std::isfinite(value)) return "is not a finite number";
    if (key == "fillRate") return value < 0 || value > 1 ? "is a share of loads, from 0 to 1" : "";
    // An hour is longer than any ad runs; beyond it a typo would hold the game for good.
    return value < 0 || value > 3600 ? "is a number of seconds, from 0 to 3600" : "";
}

namespace {

// The whole text must be a number: strtod stops at the first character it cannot use, and the end
// check turns that into a failure. It also accepts "nan" and "inf", so callers still have to test
// for finite values.
bool parseNumber(const char* text, double& out) {
    char* end = nullptr;
    errno = 0;
    out = std::strtod(text, &end);
    return end != text && *end == '\0' && errno == 0;
}

void readSeconds(const char* variable, std::string_view key, double& field) {
    const char* text = std::getenv(variable);
    if (!text) return;
    double value = 0;
    if (!parseNumber(text, value)) {
        log::warning(variable, "=\"", text, "\" is not a number; the setting keeps ", field);
        return;
    }
    if (std::string problem = checkLocalAdSetting(key, value); !problem.empty()) {
        log::warning(variable, "=", text, ": ", problem, "; the setting keeps ", field);
        return;
    }
    field = value;
}

} // namespace

double LocalAdSettings::fillRateAt(double now) const {
    double rate = fillRate;
    // The last entry whose time has come wins, which relies on the order by time: with 10:0,20:0.5
    // a load at 15 gets 0 and one at 25 gets 0.5. The tolerance counts an entry as reached when
    // rounding leaves the clock just short of it.
    for (const auto& [from, r] : fillSchedule)
        if (now + 1e-9 >= from) rate = r;
    return rate;
}

std::vector<std::pair<double, double>> parseFillSchedule(std::string_view text, std::string& problem) {
    std::vector<std::pair<double, double>> out;
    problem.clear();
    std::size_t at = 0;
    while (at <= text.size()) {
        // Without a further comma the entry runs to the end of the text and `at` becomes size + 1,
        // which ends the loop. An empty text or a trailing comma yields an empty entry, rejected
        // for lack of a colon.
        const std::size_t comma = std::min(text.find(',', at), text.size());
        const std::string entry(text.substr(at, comma - at));
        const std::size_t colon = entry.find(':');
        double time = 0, rate = 0;
        if (colon == std::string::npos || !parseNumber(entry.substr(0, colon).c_str(), time) ||
            !parseNumber(entry.substr(colon + 1).c_str(), rate)) {
            problem = "entry \"" + entry + "\" is not time:rate";
            return {};
        }
        if (!std::isfinite(time) || time < 0 || (!out.empty() && time <= out.back().first)) {
            problem = "times must be 0 or more and rising (at \"" + entry + "\")";
            return {};
        }
        if (std::string bad = checkLocalAdSetting("fillRate", rate); !bad.empty()) {
            problem = "the rate of \"" + entry + "\" " + bad;
            return {};
        }
        out.emplace_back(time, rate);
        at = comma + 1;
    }
    return out;
}

void applyAdEnvironment(LocalAdSettings& settings) {
    readSeconds("LAB_ADS_LATENCY", "latency", settings.latency);
    readSeconds("LAB_ADS_FILL_RATE", "fillRate", settings.fillRate);
    readSeconds("LAB_ADS_REWARDED_SECONDS", "rewardedSeconds", settings.rewardedSeconds);
    readSeconds("LAB_ADS_INTERSTITIAL_SECONDS", "interstitialSeconds", settings.interstitialSeconds);
    if (const char* text = std::getenv("LAB_ADS_FILL_SCHEDULE")) {
        std::string problem;
        auto schedule = parseFillSchedule(text, problem);
        // Empty can only mean failure, as a parsed schedule has at least one entry; a good one
        // replaces the configured schedule whole.
        if (schedule.empty())
            log::warning("LAB_ADS_FILL_SCHEDULE=\"", text, "\": ", problem, "; ignored");
        else
            settings.fillSchedule = std::move(schedule);
    }
    if (const char* text = std::getenv("LAB_ADS_SEED")) {
        char* end = nullptr;
        errno = 0;
        const unsigned long long seed = std::strtoull(text, &end, 10);
        if (end == text || *end != '\0' || errno != 0 || *text == '-')
            log::warning("LAB_ADS_SEED=\"", text, "\" is not a whole number 0 or more; ignored");
        else
            settings.seed = seed;
    }
}

} // namespace engine
