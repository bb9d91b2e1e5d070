#include "platform/core/late_packages.h"

#include <set>

#include "platform/core/trace.h"

namespace engine::late_packages {
namespace {
std::set<std::string, std::less<>>& onTheWay() {
    static std::set<std::string, std::less<>> packages;
    return packages;
}
} // namespace

void expect(std::string_view package) { onTheWay().emplace(package); }

void arrived(std::string_view package) {
    auto& packages = onTheWay();
    if (auto it = packages.find(package); it != packages.end()) packages.erase(it);
    trace::emit("content.arrived", package);
}

bool pending(std::string_view package) { return onTheWay().contains(package); }

} // namespace engine::late_packages
