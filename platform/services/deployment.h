#pragma once
// Deployment configuration: values that change per release and never live in code — the web
// page of the desktop edition and the advertising ids. Read once at start from
// config/deployment.json (or the file LAB_DEPLOYMENT names).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ads/local_ad_settings.h"

namespace engine {

struct Deployment {
    std::string desktopPageUrl;
    std::string adAppId;
    std::string interstitialAdUnitId;
    std::string rewardedAdUnitId;
    LocalAdSettings localAds; // "ads": {"local": {...}}: the built-in ad service
};

const Deployment& deployment();
void setDeployment(Deployment values);
// Reads the file; false with a message naming the file and line when it cannot.
bool loadDeployment(const std::filesystem::path& file, std::string& error);
// Checks the text of a deployment file named `fileName`; the values when it is sound.
std::optional<Deployment> parseDeployment(const std::string& fileName, std::string_view text, std::string& error);
std::filesystem::path defaultDeploymentFile();

} // namespace engine
