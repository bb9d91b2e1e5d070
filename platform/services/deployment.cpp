/*
 * Holds the process-wide deployment settings and fills them from a JSON file. loadDeployment()
 * reads the text, parseDeployment() turns it into a fresh value, and only an accepted value
 * replaces the shared one, so a failed load leaves the earlier settings in force. Parse errors
 * come back as "file:line: problem" text, while a refused desktop page is only a warning.
 */
#include "platform/services/deployment.h"

#include <cstdlib>

#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/scene/json_node.h"
#include "platform/services/data_paths.h"
#include "platform/services/web_url.h"

namespace engine {
namespace {
Deployment g_deployment;
}

const Deployment& deployment() { return g_deployment; }
void setDeployment(Deployment values) { g_deployment = std::move(values); }

std::filesystem::path defaultDeploymentFile() {
    // The environment variable wins over the data paths, which are then not asked for at all.
    if (const char* env = std::getenv("LAB_DEPLOYMENT")) return env;
    return dataPaths().deploymentFile;
}

bool loadDeployment(const std::filesystem::path& file, std::string& error) {
    std::string why;
    const std::optional<std::string> text = readTextFile(file, FileKind::Settings, why);
    if (!text) {
        error = file.string() + ": cannot open the deployment configuration: it " + why;
        return false;
    }
    std::optional<Deployment> parsed = parseDeployment(file.string(), *text, error);
    if (!parsed) return false;
    g_deployment = std::move(*parsed);
    return true;
}

std::optional<Deployment> parseDeployment(const std::string& fileName, std::string_view text, std::string& error) {
    const std::filesystem::path file = fileName;
    JsonParseResult parsed = parseJson(text);
    if (!parsed.ok) {
        error = file.string() + ":" + std::to_string(parsed.errorLine) + ": " + parsed.error;
        return std::nullopt;
    }
    Deployment d;
    // False only for a value that is not a string. An absent key returns true and leaves `out` as
    // it was, so these settings are optional.
    auto read = [&](const JsonNode& object, const char* key, std::string& out) {
        const JsonNode* v = object.find(key);
        if (!v) return true;
        if (!v->isString()) {
            error = file.string() + ":" + std::to_string(v->line) + ": \"" + key + "\" is a string";
            return false;
        }
        out = v->string;
        return true;
    };
    if (!read(parsed.root, "desktopPageUrl", d.desktopPageUrl)) return std::nullopt;
    // A refused address costs only this setting: it is emptied and the rest of the file still
    // counts, while a value of the wrong type fails the parse.
    if (!d.desktopPageUrl.empty())
        if (const std::string why = app::webUrlRefusal(d.desktopPageUrl); !why.empty()) {
            log::warning(file.string(), ":", parsed.root.find("desktopPageUrl")->line, ": \"desktopPageUrl\" ", why,
                         "; the desktop page stays unset");
            d.desktopPageUrl.clear();
        }
    if (const JsonNode* ads = parsed.root.find("ads")) {
        if (!read(*ads, "appId", d.adAppId) || !read(*ads, "interstitialAdUnitId", d.interstitialAdUnitId) ||
            !read(*ads, "rewardedAdUnitId", d.rewardedAdUnitId))
            return std::nullopt;
        if (const JsonNode* local = ads->find("local")) {
            const std::pair<const char*, double*> numbers[] = {{"latency", &d.localAds.latency},
                                                               {"fillRate", &d.localAds.fillRate},
                                                               {"rewardedSeconds", &d.localAds.rewardedSeconds},
                                                               {"interstitialSeconds", &d.localAds.interstitialSeconds}};
            // These numbers are optional too, and an empty `problem` means the value is accepted.
            // The first problem ends the parse, and the half-filled `d` is dropped.
            for (const auto& [key, out] : numbers) {
                const JsonNode* v = local->find(key);
                if (!v) continue;
                std::string problem = v->isNumber() ? checkLocalAdSetting(key, v->number) : "is a number";
                if (!problem.empty()) {
                    error = file.string() + ":" + std::to_string(v->line) + ": \"ads.local." + key + "\" " + problem;
                    return std::nullopt;
                }
                *out = v->number;
            }
            if (const JsonNode* v = local->find("seed")) {
                // The upper bound is 2^64, the first value std::uint64_t cannot hold; converting
                // it or -1 from a double would be undefined. The largest std::uint64_t, 2^64 - 1,
                // has no exact double, hence `>=` against the power of two.
                if (!v->isNumber() || !v->integral || v->number < 0 || v->number >= 18446744073709551616.0) {
                    error = file.string() + ":" + std::to_string(v->line) + ": \"ads.local.seed\" is a whole number, 0 or more";
                    return std::nullopt;
                }
                d.localAds.seed = std::uint64_t(v->number);
            }
        }
    }
    return d;
}

} // namespace engine
