/*
 * Tracks package names in a set, from expect until arrived, and keeps a running count of arrivals
 * beside it.
 */
#include "platform/core/late_packages.h"

#include <set>

#include "platform/core/trace.h"

namespace engine::late_packages {
namespace {
std::set<std::string, std::less<>>& onTheWay() {
    static std::set<std::string, std::less<>> packages;
    return packages;
}
unsigned g_arrivals = 0;
} // namespace

// Expecting a name twice leaves one entry, so a single arrival clears it.
void expect(std::string_view package) { onTheWay().emplace(package); }

void arrived(std::string_view package) {
    auto& packages = onTheWay();
    if (auto it = packages.find(package); it != packages.end()) packages.erase(it);
    // Counted even when the package was never expected or arrives twice.
    ++g_arrivals;
    trace::emit("content.arrived", package);
}

bool pending(std::string_view package) { return onTheWay().contains(package); }

bool anyPending() { return !onTheWay().empty(); }

unsigned arrivals() { return g_arrivals; }

} // namespace engine::late_packages
