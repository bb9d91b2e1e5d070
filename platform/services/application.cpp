/*
 * Keeps the quit request and its exit code in process-wide atomics for polling, and hands web
 * addresses that pass the URL check to the installed opener, or to the log when there is none.
 */
#include "platform/services/application.h"

#include <atomic>

#include "platform/core/log.h"
#include "platform/core/trace.h"
#include "platform/services/web_url.h"

namespace engine::app {
namespace {
std::atomic<bool> g_quit{false};
std::atomic<int> g_exitCode{0};
std::function<void(std::string_view)> g_opener;
} // namespace

void quit(int exitCode) {
    // The first request wins: after quit(2), quit(0) changes nothing until clearQuit() resets both
    // values.
    if (g_quit.exchange(true)) return;
    g_exitCode = exitCode;
    trace::emit("app.quit", exitCode ? log::concat(exitCode) : std::string());
}
bool quitRequested() { return g_quit.load(); }
int exitCode() { return g_exitCode.load(); }
void clearQuit() {
    g_quit = false;
    g_exitCode = 0;
}

void openUrl(std::string_view url) {
    if (const std::string why = webUrlRefusal(url); !why.empty()) {
        log::error("not opening \"", url, "\": it ", why);
        return;
    }
    trace::emit("url.opened", url);
    if (g_opener)
        g_opener(url);
    else
        log::info("would open ", url, " (no browser in this run)");
}

void setUrlOpener(std::function<void(std::string_view)> opener) { g_opener = std::move(opener); }

} // namespace engine::app
