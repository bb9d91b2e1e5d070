#pragma once
// The bot's route: the steps a player takes through the chapter, as data
// (content/autoplay/chapter_one.json). Targets are objects and widgets found by name.
//
//   { "steps": [
//       { "do": "tap", "widget": "PlayButton", "after": 1.0 },
//       { "do": "waitForWidget", "widget": "BtnSkip", "timeout": 10 },
//       { "do": "waitForScene", "scene": "Lab" } ] }
//
// Steps: wait, say, tap (a widget), waitForWidget, waitForScene, waitForControl (the player
// can move), walkTo (along the navmesh to within `distance`), pickUp (walk onto an item until
// it is taken), lookAt, interact (look at it and
// press the interact button), shoot (aim and fire until it is gone), readCode (the digits of a
// text in the world), enterCode (use the keys "<target>/Key<d>" of a panel for the digits
// read), waitForObject / waitUntilGone (an active object of that name appears / is gone).
// A target "Parent/Child" names a child object below an active object. Each step may wait
// `after` seconds first and fails after `timeout` seconds (unscaled). "expectedSeconds" at the
// top says how long the whole route takes (unscaled); the bot gives up at kDeadlineFactor times
// that, however the time went (fights, death menus and ads stop a step's clock, not this one).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace autoplay {

struct Step {
    std::string kind;        // the "do" word
    int line = 0;
    std::string widget;      // tap, waitForWidget
    std::string scene;       // waitForScene
    std::string target;      // objects found by name
    std::string text;        // say
    double seconds = 0;      // wait
    double after = 0;        // a pause before the step, game... unscaled seconds
    double timeout = 60;     // the step fails after this long (unscaled seconds)
    float distance = 1.5f;   // walkTo: how near is near enough, metres
};

struct Route {
    std::string file;
    std::vector<Step> steps;
    double expectedSeconds = 0; // 0: the sum of every step's after + seconds + timeout

    static constexpr double kDeadlineFactor = 3;
    double deadline() const;
};

// Null and one error per problem ("file:line: ...") when the route does not fit.
std::optional<Route> readRoute(const std::filesystem::path& file, std::vector<std::string>& errors);
std::optional<Route> parseRoute(std::string fileName, std::string_view text, std::vector<std::string>& errors);

} // namespace autoplay
