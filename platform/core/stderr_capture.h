#pragma once
// Holds what C libraries write straight to the process's stderr while it lives (the sound
// libraries print a page of their own when there is no sound card), so the game can say it in
// one line of its own and keep theirs for the debug log.

#include <cstdio>
#include <string>

namespace engine {

class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // Ends the capture (stderr is itself again) and returns what was written meanwhile.
    std::string finish();

private:
    int m_saved = -1;
    std::FILE* m_file = nullptr;
};

} // namespace engine
