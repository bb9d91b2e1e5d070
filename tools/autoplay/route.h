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
// `after` seconds first and fails after `timeout` seconds (unscaled).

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
};

// Null and one error per problem ("file:line: ...") when the route does not fit.
std::optional<Route> readRoute(const std::filesystem::path& file, std::vector<std::string>& errors);
std::optional<Route> parseRoute(std::string fileName, std::string_view text, std::vector<std::string>& errors);

} // namespace autoplay
