/*
 * Records SIGINT or SIGTERM in a flag that the run can poll through received(), as the handler
 * itself does nothing but store the number and restore the default action.
 */
#include "platform/app/stop_signals.h"

#include <csignal>

namespace engine {
namespace {

volatile std::sig_atomic_t g_received = 0;

extern "C" void noteStop(int signal) {
    g_received = signal;
    std::signal(signal, SIG_DFL); // the second one is not asked twice
}

} // namespace

StopSignals::StopSignals() {
    // The flag outlives the object, so an earlier run's signal is cleared first.
    g_received = 0;
    m_interrupt = std::signal(SIGINT, noteStop);
    m_terminate = std::signal(SIGTERM, noteStop);
}

StopSignals::~StopSignals() {
    std::signal(SIGINT, m_interrupt == SIG_ERR ? SIG_DFL : m_interrupt);
    std::signal(SIGTERM, m_terminate == SIG_ERR ? SIG_DFL : m_terminate);
}

int StopSignals::received() { return g_received; }

const char* StopSignals::name(int signal) {
    switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    default: return "a signal";
    }
}

} // namespace engine
