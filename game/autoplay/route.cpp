/*
 * Turns a route's JSON text into a Route, checking every step against a table that gives each step
 * word its own required and optional keys. readRoute loads the text and hands it to parseRoute,
 * and both add their problems to the caller's error list. parseRoute carries on after a bad step
 * or key so that one run reports as many mistakes as it can, but it gives back a route only if it
 * added no error.
 */
#include "game/autoplay/route.h"

#include <set>

#include "platform/core/files.h"
#include "platform/scene/json_node.h"

namespace autoplay {
namespace {

using engine::JsonNode;

// The keys one step word takes besides the four common ones tested in parseRoute; a key in neither
// set is reported as an error.
struct Kind {
    const char* name;
    std::set<std::string> required;
    std::set<std::string> optional;
};

// Built on the first call and never changed, so the pointer parseRoute keeps to an entry stays
// good. A new key listed here also needs a branch in parseRoute's key chain, or it would be
// accepted and then dropped.
const std::vector<Kind>& kinds() {
    static const std::vector<Kind> k = {
        {"wait", {"seconds"}, {}},
        {"say", {"text"}, {}},
        {"tap", {"widget"}, {}},
        {"waitForWidget", {"widget"}, {}},
        {"waitForScene", {"scene"}, {}},
        {"waitForControl", {}, {}},
        {"walkTo", {"target"}, {"distance"}},
        {"pickUp", {"target"}, {}},
        {"lookAt", {"target"}, {}},
        {"interact", {"target"}, {}},
        {"shoot", {"target"}, {}},
        {"readCode", {"target"}, {}},
        {"enterCode", {"target"}, {}},
        {"waitForObject", {"target"}, {}},
        {"waitUntilGone", {"target"}, {}},
        {"quit", {}, {}},
    };
    return k;
}

} // namespace

// With expectedSeconds 100 the limit is 300. Without it, a lone wait of 2 seconds after a pause of
// 1 counts 1 + 2 + 60 (the default timeout) = 63, so the limit is 189.
double Route::deadline() const {
    if (expectedSeconds > 0) return kDeadlineFactor * expectedSeconds;
    double total = 0;
    for (const Step& step : steps) total += step.after + step.seconds + step.timeout;
    return kDeadlineFactor * total;
}

std::optional<Route> parseRoute(std::string fileName, std::string_view text, std::vector<std::string>& errors) {
    // The list may already hold errors from earlier calls, so success is judged by whether it
    // grew, not by whether it is empty.
    const std::size_t before = errors.size();
    auto fail = [&](int line, const std::string& message) {
        errors.push_back(fileName + ":" + std::to_string(line) + ": " + message);
    };
    engine::JsonParseResult parsed = engine::parseJson(text);
    if (!parsed.ok) {
        fail(parsed.errorLine, parsed.error);
        return std::nullopt;
    }
    const JsonNode* steps = parsed.root.find("steps");
    if (!steps || !steps->isArray()) {
        fail(parsed.root.line, "a route is {\"steps\": [...]}");
        return std::nullopt;
    }
    Route route;
    route.file = fileName;
    for (const auto& [key, value] : parsed.root.members) {
        if (key == "expectedSeconds") {
            // Zero is refused because Route uses 0 to mean that no expected time was given.
            if (value.isSaneNumber() && value.number > 0) route.expectedSeconds = value.number;
            else fail(value.line, "\"expectedSeconds\" is a number above 0, up to " + std::string(engine::kMaxContentText));
        } else if (key != "steps" && key != "comment") {
            fail(value.line, "unknown key \"" + key + "\" at the top of a route");
        }
    }
    for (const JsonNode& node : steps->items) {
        Step step;
        step.line = node.line;
        const JsonNode* kind = node.isObject() ? node.find("do") : nullptr;
        if (!kind || !kind->isString()) {
            // Without a known step word there is no key list to check against, so the rest of the
            // step is skipped.
            fail(node.line, "a step is an object whose \"do\" names what to do");
            continue;
        }
        step.kind = kind->string;
        const Kind* known = nullptr;
        for (const Kind& k : kinds())
            if (step.kind == k.name) known = &k;
        if (!known) {
            fail(kind->line, "unknown step \"" + step.kind + "\"");
            continue;
        }
        // Tests presence only, and does not stop: the loop below still checks the type and name of
        // the keys that are there.
        for (const std::string& key : known->required)
            if (!node.find(key)) fail(node.line, "a \"" + step.kind + "\" step needs \"" + key + "\"");
        for (const auto& member : node.members) {
            // Named references, not structured bindings: the web build's clang cannot capture those.
            const std::string& key = member.first;
            const JsonNode& value = member.second;
            const bool common = key == "do" || key == "after" || key == "timeout" || key == "comment";
            if (!common && !known->required.contains(key) && !known->optional.contains(key)) {
                fail(value.line, "a \"" + step.kind + "\" step has no \"" + key + "\"");
                continue;
            }
            auto readText = [&](std::string& out) {
                if (value.isString()) out = value.string;
                else fail(value.line, "\"" + key + "\" is a string");
            };
            auto number = [&](auto& out) {
                // The unary plus makes the type a plain value, where decltype(out) would be a
                // reference: double for the times, float for the distance, which is narrowed here.
                if (value.isSaneNumber() && value.number >= 0) out = decltype(+out)(value.number);
                else fail(value.line, "\"" + key + "\" is a number from 0 to " + std::string(engine::kMaxContentText));
            };
            if (key == "widget") readText(step.widget);
            else if (key == "scene") readText(step.scene);
            else if (key == "target") readText(step.target);
            else if (key == "text") readText(step.text);
            else if (key == "seconds") number(step.seconds);
            else if (key == "after") number(step.after);
            else if (key == "timeout") number(step.timeout);
            else if (key == "distance") number(step.distance);
        }
        // A step with a faulty key is still added; the error count below then discards the whole
        // route.
        route.steps.push_back(std::move(step));
    }
    if (errors.size() != before) return std::nullopt;
    return route;
}

std::optional<Route> readRoute(const std::filesystem::path& file, std::vector<std::string>& errors) {
    std::string why;
    const std::optional<std::string> text = engine::readTextFile(file, engine::FileKind::BotRoute, why);
    if (!text) {
        errors.push_back(file.string() + ": the route " + why);
        return std::nullopt;
    }
    return parseRoute(file.string(), *text, errors);
}

} // namespace autoplay
