/*
 * Turns the text of an input script into a time-ordered list of single presses, moves and
 * releases, and hands it to the world's InputSystem. startInputScript runs the whole path: read
 * the file, parse and check each line, sort, check the finger order, look up the widget names,
 * then play. Each stage appends its messages to the caller's error list, and a failure at any
 * stage ends the path before playScript is reached.
 */
#include "platform/input/input_script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

#include "platform/core/files.h"
#include "platform/core/world.h"
#include "platform/input/input_system.h"
#include "platform/input/key_names.h"
#include "platform/input/widget_locator.h"

namespace engine {
namespace {

constexpr double kTapSeconds = 0.1;
constexpr double kKeyPressSeconds = 0.1;
constexpr std::int64_t kMaxScriptFinger = 999999;

// Splits a line into words; "quoted words" keep their spaces. False on an open quote.
bool splitWords(std::string_view line, std::vector<std::string>& words) {
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        // A # also ends an unquoted word, so "tap Play#go" gives "tap" and "Play". Between quotes
        // it is ordinary text.
        if (i >= line.size() || line[i] == '#') break;
        std::string word;
        // A pair of quotes with nothing between them still yields a word, an empty one, so it
        // counts as an argument and the commands must check for it.
        if (line[i] == '"') {
            const std::size_t close = line.find('"', i + 1);
            if (close == std::string_view::npos) return false;
            word = std::string(line.substr(i + 1, close - i - 1));
            i = close + 1;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '#')
                word += line[i++];
        }
        words.push_back(std::move(word));
    }
    return true;
}

// The whole word must be a number: "1.5s" stops short of the end and fails. from_chars ignores the
// locale but accepts "inf" and "nan", which isfinite then refuses.
bool parseNumber(const std::string& word, double& out) {
    const char* begin = word.data();
    const char* end = begin + word.size();
    auto [ptr, ec] = std::from_chars(begin, end, out);
    return ec == std::errc() && ptr == end && std::isfinite(out);
}

// Parses as an integer, so "1.0" is refused where parseNumber would take it.
bool parseFinger(const std::string& word, std::int64_t& out) {
    auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
    return ec == std::errc() && ptr == word.data() + word.size() && out >= 0 && out <= kMaxScriptFinger;
}

// The argument counts leave out the time and the command word; usage is the text quoted when the
// count is wrong.
struct Command {
    const char* name;
    int minArgs, maxArgs;
    const char* usage;
};

constexpr Command kCommands[] = {
    {"tap", 1, 1, "tap WIDGET"},
    {"hold", 2, 2, "hold WIDGET SECONDS"},
    {"down", 3, 3, "down FINGER X Y"},
    {"move", 3, 3, "move FINGER X Y"},
    {"up", 1, 1, "up FINGER"},
    {"joystick", 2, 2, "joystick X Y"},
    {"key", 1, 1, "key NAME"},
    {"keydown", 1, 1, "keydown NAME"},
    {"keyup", 1, 1, "keyup NAME"},
    {"mousemove", 2, 2, "mousemove X Y"},
    {"mousedown", 0, 1, "mousedown [BUTTON]"},
    {"mouseup", 0, 1, "mouseup [BUTTON]"},
};

} // namespace

std::optional<InputScript> parseInputScript(std::string fileName, std::string_view text,
                                            std::vector<std::string>& errors) {
    InputScript script;
    script.file = std::move(fileName);
    // The caller's list may already hold messages, so success is judged by whether it grew, not by
    // whether it is empty. A bad line is skipped and parsing goes on, which lets one run report
    // problems from many lines.
    const std::size_t errorsBefore = errors.size();
    auto fail = [&](int line, const std::string& message) {
        errors.push_back(script.file + ":" + std::to_string(line) + ": " + message);
    };

    // Editors on some systems open a UTF-8 file with a byte-order mark; it is not part of the text.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    int lineNumber = 0;
    int pairs = 0;
    std::size_t start = 0;
    // With "a\nb" (size 3) the starts are 0 and 2, then 4 ends the loop. Setting start to end + 1
    // is what carries it past the size after the last line.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        std::vector<std::string> words;
        if (!splitWords(line, words)) {
            fail(lineNumber, "a quoted name is not closed");
            continue;
        }
        if (words.empty()) continue;
        double time = 0;
        if (!parseNumber(words[0], time) || time < 0) {
            fail(lineNumber, "expected a time in seconds (a number, 0 or more) first, got \"" + words[0] + "\"");
            continue;
        }
        if (words.size() < 2) {
            fail(lineNumber, "a time without a command");
            continue;
        }
        const std::string& verb = words[1];
        const Command* command = nullptr;
        for (const Command& c : kCommands)
            if (verb == c.name) command = &c;
        if (!command) {
            fail(lineNumber, "unknown command \"" + verb +
                                 "\" (tap, hold, down, move, up, joystick, key, keydown, keyup, mousemove, "
                                 "mousedown, mouseup)");
            continue;
        }
        // "14 down 1 640 360" has five words and so three arguments. Once this count has passed,
        // arg(i) is in range for the arguments the command requires; an optional one needs a look
        // at args first.
        const int args = int(words.size()) - 2;
        if (args < command->minArgs || args > command->maxArgs) {
            fail(lineNumber, std::string("expected \"TIME ") + command->usage + "\"");
            continue;
        }
        auto arg = [&](int i) -> const std::string& { return words[std::size_t(i) + 2]; };
        auto number = [&](int i, double& out, const char* what) {
            if (parseNumber(arg(i), out)) return true;
            fail(lineNumber, std::string("expected ") + what + ", got \"" + arg(i) + "\"");
            return false;
        };
        auto finger = [&](std::int64_t& out) {
            if (parseFinger(arg(0), out)) return true;
            fail(lineNumber, "expected a finger number from 0 to " + std::to_string(kMaxScriptFinger) + ", got \"" +
                                 arg(0) + "\"");
            return false;
        };

        InputScriptEntry e;
        e.time = time;
        e.line = lineNumber;
        using A = InputScriptEntry::Action;
        // One line becomes two entries: "13 hold Fire 0.5" gives a WidgetDown at 13 and a WidgetUp
        // at 13.5. Both are pushed here, so the branch continues past the common push at the end
        // of the loop.
        if (verb == "tap" || verb == "hold") {
            double seconds = kTapSeconds;
            if (verb == "hold") {
                if (!number(1, seconds, "a duration in seconds")) continue;
                // A negative duration would sort the release ahead of its own press.
                if (seconds <= 0) {
                    fail(lineNumber, "a hold lasts more than 0 seconds");
                    continue;
                }
            }
            if (arg(0).empty()) {
                fail(lineNumber, "an empty widget name");
                continue;
            }
            e.action = A::WidgetDown;
            e.name = arg(0);
            e.pair = pairs++;
            // Copied only after the name and pair are set, so that the release carries the same
            // ones.
            InputScriptEntry up = e;
            up.action = A::WidgetUp;
            up.time = time + seconds;
            script.entries.push_back(e);
            script.entries.push_back(up);
            continue;
        }
        if (verb == "down" || verb == "move") {
            double x = 0, y = 0;
            if (!finger(e.finger) || !number(1, x, "an x position in pixels") || !number(2, y, "a y position in pixels"))
                continue;
            e.action = verb == "down" ? A::FingerDown : A::FingerMove;
            e.position = {float(x), float(y)};
        } else if (verb == "up") {
            if (!finger(e.finger)) continue;
            e.action = A::FingerUp;
        } else if (verb == "joystick") {
            double x = 0, y = 0;
            if (!number(0, x, "a number from -1 to 1") || !number(1, y, "a number from -1 to 1")) continue;
            // The margin admits unit vectors rounded by hand: 0.70711 0.70711 is about 1.000005
            // long.
            if (std::hypot(x, y) > 1.0001) {
                fail(lineNumber, "the joystick vector is longer than 1");
                continue;
            }
            e.action = A::Joystick;
            e.position = {float(x), float(y)};
        } else if (verb == "key" || verb == "keydown" || verb == "keyup") {
            if (!isKeyName(arg(0))) {
                fail(lineNumber, "unknown key \"" + arg(0) + "\" (keys go by the keyboard's names: W, E, Escape, Tab, "
                                 "Space, Left Shift, F1, ...)");
                continue;
            }
            e.name = arg(0);
            e.action = verb == "keyup" ? A::KeyUp : A::KeyDown;
            script.entries.push_back(e);
            // The press is already stored as a copy, so e can be reused for the release: "16 key
            // E" goes down at 16 and up at 16.1.
            if (verb == "key") {
                e.action = A::KeyUp;
                e.time = time + kKeyPressSeconds;
                script.entries.push_back(e);
            }
            continue;
        } else if (verb == "mousemove") {
            double x = 0, y = 0;
            if (!number(0, x, "an x position in pixels") || !number(1, y, "a y position in pixels")) continue;
            e.action = A::MouseMove;
            e.position = {float(x), float(y)};
        } else { // mousedown, mouseup
            double button = 0;
            if (args == 1 && (!number(0, button, "a mouse button (0, 1 or 2)"))) continue;
            // The button was read as a double, so "1.0" passes and "1.5" does not. With no
            // argument it stays 0 and passes, so the message below reads arg(0) only when there is
            // one.
            if (button != 0 && button != 1 && button != 2) {
                fail(lineNumber, "expected a mouse button (0, 1 or 2), got \"" + arg(0) + "\"");
                continue;
            }
            e.action = verb == "mousedown" ? A::MouseDown : A::MouseUp;
            e.button = int(button);
        }
        script.entries.push_back(e);
    }

    // Releases were stored right behind their presses, so a 5 s hold at 1 leaves an entry for 6
    // ahead of a tap at 2. The sort must be stable: "up 1" and "down 1" at the same time are valid
    // only in file order.
    std::stable_sort(script.entries.begin(), script.entries.end(),
                     [](const InputScriptEntry& a, const InputScriptEntry& b) { return a.time < b.time; });

    // Fingers must go down before they move or lift, and lift before they go down again.
    std::map<std::int64_t, bool> down;
    // Runs on the sorted entries, so what counts is playing order, not file order. A finger not
    // seen before reads as not down. Since lines refused earlier have no entry, a faulty "down"
    // also brings errors for the moves and the lift that relied on it.
    for (const InputScriptEntry& e : script.entries) {
        using A = InputScriptEntry::Action;
        if (e.action == A::FingerDown) {
            if (down[e.finger]) fail(e.line, "finger " + std::to_string(e.finger) + " is already down");
            down[e.finger] = true;
        } else if (e.action == A::FingerMove || e.action == A::FingerUp) {
            if (!down[e.finger])
                fail(e.line, "finger " + std::to_string(e.finger) + " is not down at " + std::to_string(e.time) + " s");
            if (e.action == A::FingerUp) down[e.finger] = false;
        }
    }
    if (errors.size() != errorsBefore) return std::nullopt;
    return script;
}

std::optional<InputScript> readInputScript(const std::filesystem::path& file, std::vector<std::string>& errors) {
    std::string why;
    const std::optional<std::string> text = readTextFile(file, FileKind::InputScript, why);
    if (!text) {
        errors.push_back(file.string() + ": the input script " + why);
        return std::nullopt;
    }
    return parseInputScript(file.string(), *text, errors);
}

// Looks at presses only, because the release has the same name and would repeat the error. It
// carries on after a miss so that each unknown name is listed with its line.
bool checkInputScriptWidgets(const InputScript& script, WidgetLocator& locator, std::vector<std::string>& errors) {
    bool ok = true;
    for (const InputScriptEntry& e : script.entries)
        if (e.action == InputScriptEntry::Action::WidgetDown && !locator.isKnownWidget(e.name)) {
            errors.push_back(script.file + ":" + std::to_string(e.line) + ": no scene has a widget named \"" +
                             e.name + "\"");
            ok = false;
        }
    return ok;
}

bool startInputScript(World& world, const std::filesystem::path& file, std::vector<std::string>& errors) {
    InputSystem* input = InputSystem::find(world);
    if (!input) {
        errors.push_back(file.string() + ": this run has no input system to play the script");
        return false;
    }
    std::optional<InputScript> script = readInputScript(file, errors);
    if (!script) return false;
    bool hasWidgets = false;
    for (const InputScriptEntry& e : script->entries)
        hasWidgets = hasWidgets || e.action == InputScriptEntry::Action::WidgetDown;
    // A widget locator is demanded only when the script taps or holds something; a script of
    // fingers, keys and mouse alone plays without one.
    if (hasWidgets) {
        if (!input->widgetLocator()) {
            errors.push_back(file.string() + ": this run has no interface to find widgets in");
            return false;
        }
        if (!checkInputScriptWidgets(*script, *input->widgetLocator(), errors)) return false;
    }
    // Comes last because it replaces whatever script was playing; a failed check above leaves that
    // one untouched.
    input->playScript(std::move(*script));
    return true;
}

} // namespace engine
