#pragma once
// SIGINT and SIGTERM as a request to end the run: the loop ends it as the game's own quit does,
// so the trace, the recorded input, the --audio-out file and the screenshots taken are all
// written. A second signal of the same kind ends the process at once, for a teardown that hangs.
// Installed before SDL starts, so SDL leaves them alone (it turns a signal into a quit event
// only where nothing else handles it, and a headless run reads no events).

namespace engine {

class StopSignals {
public:
    StopSignals();  // watches both for as long as it lives
    ~StopSignals(); // gives them back to the handlers they had
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The signal that asked for the stop; 0 while none has.
    static int received();
    // What the process ends with once stopped: 128 and the signal's number, as a shell reports it.
    static int exitCode(int signal) { return 128 + signal; }
    static const char* name(int signal);

private:
    using Handler = void (*)(int);
    Handler m_interrupt;
    Handler m_terminate;
};

} // namespace engine
