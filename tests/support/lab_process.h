#pragma once
// The built `lab` program run as a player or a script runs it: its exit, stdout and stderr, and
// a signal sent to it once its output shows a given text. Every run has a deadline, past which
// it is killed, so a run that hangs fails its test instead of stopping the suite.

#include <string>

namespace testing_support {

struct LabRun {
    int exitCode = -1; // -1 when it did not exit by itself (see signal)
    int signal = 0;    // the signal that ended it, if one did
    bool timedOut = false;
    std::string out, err;
};

struct LabCall {
    std::string arguments;
    std::string environment;    // for env(1), e.g. "-u DISPLAY SDL_VIDEODRIVER=offscreen"
    bool errIntoOut = false;    // stderr joins stdout, in the order they were written
    double deadlineSeconds = 600;
    std::string signalWhenSeen; // once stdout holds this text, `signalToSend` goes to the run
    int signalToSend = 0;
    // No file the run writes grows past this: a run that does not stop (a headless one writes
    // --audio-out at hundreds of times real time) cannot fill the disk.
    long long fileSizeLimit = 256ll << 20;
};

LabRun runLab(const LabCall& call);
// The build's `lab`, stderr apart.
LabRun runLab(const std::string& arguments, const std::string& environment = "");

} // namespace testing_support
