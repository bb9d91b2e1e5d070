/*
 * Keeps the process-wide quit flag that run loops poll, and the handler that opens links; without
 * a handler, openUrl() only logs the address.
 */
#include "platform/app/application.h"

#include <atomic>

#include "platform/core/log.h"
#include "platform/core/trace.h"

namespace engine::app {
namespace {
std::atomic<bool> g_quit{false};
std::function<void(std::string_view)> g_opener;
} // namespace

void quit() {
    // exchange() returns the old value, so repeated quits trace once until clearQuit().
    if (!g_quit.exchange(true)) trace::emit("app.quit");
}
bool quitRequested() { return g_quit.load(); }
void clearQuit() { g_quit = false; }

void openUrl(std::string_view url) {
    trace::emit("url.opened", url);
    if (g_opener)
        g_opener(url);
    else
        log::info("would open ", url, " (no browser in this run)");
}

void setUrlOpener(std::function<void(std::string_view)> opener) { g_opener = std::move(opener); }

} // namespace engine::app
