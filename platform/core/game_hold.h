#pragma once
// Holds on the game, for something outside it that covers the screen (a full-screen ad). While
// any hold is on, game time stands still (no frame time, no physics step, no wait in seconds)
// and game audio is paused, as under a time scale of 0 and the global audio pause; but a hold
// is kept apart from both, so a pause that ends under a hold leaves the game held, and a hold
// that ends under a pause leaves it paused.
//
// Each hold has a name and a deadline on the unscaled clock: a hold whose release never comes
// ends at its deadline with one logged line, so nothing outside can freeze the game for good.
// The app coming back to the foreground ends every hold (whatever covered it is gone).
//
// Trace: hold.on <name> unscaled <U> / hold.off <name> <why> unscaled <U> held <S>. The line's
// own time is game time, which stands still under a hold; U is the unscaled clock (the one input
// scripts, --record and --screenshot count in) and S the unscaled seconds the hold lasted, so a
// reader can line the two clocks up across every ad.

#include <string>
#include <string_view>
#include <vector>

namespace engine {

class GameHolds {
public:
    // Holds the game under `name` until released or `seconds` after `now`; again under the
    // same name, only the deadline moves.
    void hold(std::string name, double now, double seconds);
    // Ends the hold of that name, if it is on.
    void release(std::string_view name, std::string_view why);
    void releaseAll(std::string_view why);
    // Ends the holds whose deadline has come (the world calls it at the start of every frame).
    void expire(double now);

    bool held() const { return !m_holds.empty(); }
    bool holding(std::string_view name) const;

private:
    struct Hold {
        std::string name;
        double deadline;
        double seconds;
        double since;
    };
    void traceOff(const Hold& h, std::string_view why) const;

    std::vector<Hold> m_holds;
    double m_now = 0; // the unscaled clock at the latest hold or frame start
};

} // namespace engine
