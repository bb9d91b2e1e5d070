#pragma once
// LoadRetry: when to try an ad load again after a failure. The wait doubles from 2 s up to
// 60 s and starts over once a load succeeds, so a run of no-fills neither floods the network
// nor leaves the game without ads for the rest of the run.

namespace game {

class LoadRetry {
public:
    static constexpr float kFirstWait = 2.0f; // seconds after the first failure
    static constexpr float kMaxWait = 60.0f;

    // The wait before the next try, and the one after it doubled.
    float next() {
        const float wait = m_wait;
        m_wait = m_wait * 2 > kMaxWait ? kMaxWait : m_wait * 2;
        return wait;
    }
    void reset() { m_wait = kFirstWait; }

private:
    float m_wait = kFirstWait;
};

} // namespace game
