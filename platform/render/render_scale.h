#pragma once
// The automatic render scale: from the frame times the app sees, the share of the screen's size
// the 3D view is drawn at. Frames running over the budget take it down a step at once; frames
// within it for a while bring it back up. A step up that at once runs over again makes the next
// try wait twice as long, so a device at its limit settles instead of swinging.

#include <cstdint>

namespace engine {

class RenderScaleGovernor {
public:
    struct Settings {
        float lowest = 0.5f, highest = 1.0f, step = 0.1f;
        double budgetMs = 1000.0 / 60.0; // one refresh of a 60 Hz screen
        int window = 30;                 // frames averaged before a step down
        int waitUp = 180;                // frames within the budget before a step up
        int maxWaitUp = 3600;
    };
    RenderScaleGovernor() : RenderScaleGovernor(Settings{}) {}
    explicit RenderScaleGovernor(Settings settings);

    // One frame's time (ms, what the frame took from start to start); returns the scale to use.
    float feed(double frameMs);
    float scale() const { return m_scale; }

private:
    Settings m_settings;
    float m_scale;
    double m_sum = 0;
    int m_count = 0;
    int m_within = 0;          // frames in a row at or under the budget
    int m_waitUp;              // frames within the budget a step up waits for now
    std::int64_t m_frame = 0;
    std::int64_t m_raisedAt = -1; // frame of the last step up
};

} // namespace engine
