/*
 * Turns the settings into text and back, refusing a text that is not complete and well formed.
 * describeSettings gives the name and value pairs, formatSettings puts them one to a line under
 * the header, and parseSettings checks each line against a table of names and parsers. A new
 * setting needs a member in StoredSettings, a pair in describeSettings and a row in that table;
 * files kept before it was added are then refused as missing it.
 */
#include "game/shell/settings_file.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "game/shell/run_settings.h"

namespace game {
namespace {

// Compared whole with the first line, so changing this text makes every file kept until then
// unreadable, and RunSettings replaces it.
constexpr std::string_view kHeader = "lab settings 1";

std::string twoDecimals(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", double(v));
    return text;
}

const char* switchWord(bool v) { return v ? "on" : "off"; }

// Writes out only on success. The copy is there because strtod needs a terminated string, which a
// view does not promise.
bool parseNumber(std::string_view text, float lo, float hi, float& out) {
    if (text.empty() || text.size() > 16) return false;
    const std::string copy(text);
    char* end = nullptr;
    const double v = std::strtod(copy.c_str(), &end);
    // The end test refuses trailing text such as "1.0x". The finite test is needed for "nan",
    // which strtod accepts and which passes both range comparisons. The range is inclusive: for
    // look, "3.00" is taken and "3.01" refused.
    if (end != copy.c_str() + copy.size() || !std::isfinite(v) || v < lo || v > hi) return false;
    out = float(v);
    return true;
}

bool parseSwitch(std::string_view text, bool& out) {
    if (text != "on" && text != "off") return false;
    out = text == "on";
    return true;
}

} // namespace

// Used for the trace and for the file, so these names must match the table in parseSettings. Two
// decimals cannot round a valid value out of range, because the limits 0, 0.25, 1 and 3 are
// themselves exact at two decimals.
std::string describeSettings(const StoredSettings& s) {
    return "look " + twoDecimals(s.look) + " invert " + switchWord(s.invert) + " lefthanded " +
           switchWord(s.leftHanded) + " music " + twoDecimals(s.music) + " effects " + twoDecimals(s.effects) +
           " vibration " + switchWord(s.vibration);
}

std::string formatSettings(const StoredSettings& s) {
    std::string text(kHeader);
    text += '\n';
    const std::string pairs = describeSettings(s);
    std::string_view rest = pairs;
    // The description is name value pairs; the file has one pair a line.
    bool name = true;
    // Every second space becomes a line end: "look 1.00 invert off" gives the lines "look 1.00"
    // and "invert off". This works only while no name or value contains a space. The last value
    // also gets its line end.
    while (!rest.empty()) {
        const std::size_t space = rest.find(' ');
        text += rest.substr(0, space);
        text += name ? ' ' : '\n';
        name = !name;
        rest = space == std::string_view::npos ? std::string_view{} : rest.substr(space + 1);
    }
    return text;
}

// Stops at the first fault, leaving its reason in why. After the header the settings may come in
// any order.
std::optional<StoredSettings> parseSettings(std::string_view text, std::string& why) {
    // Its defaults never stand in for a missing setting: it is returned only once every field has
    // been seen.
    StoredSettings s;
    struct Field {
        std::string_view name;
        bool (*parse)(std::string_view, StoredSettings&);
        bool seen = false;
    };
    Field fields[] = {
        {"look", [](std::string_view v, StoredSettings& o) { return parseNumber(v, RunSettings::kMinLook, RunSettings::kMaxLook, o.look); }},
        {"invert", [](std::string_view v, StoredSettings& o) { return parseSwitch(v, o.invert); }},
        {"lefthanded", [](std::string_view v, StoredSettings& o) { return parseSwitch(v, o.leftHanded); }},
        {"music", [](std::string_view v, StoredSettings& o) { return parseNumber(v, 0, 1, o.music); }},
        {"effects", [](std::string_view v, StoredSettings& o) { return parseNumber(v, 0, 1, o.effects); }},
        {"vibration", [](std::string_view v, StoredSettings& o) { return parseSwitch(v, o.vibration); }},
    };
    int lineNumber = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a line end is still read, and the view is then emptied to finish the
        // loop.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++lineNumber;
        // Accepts files whose lines end in \r\n.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::string at = "line " + std::to_string(lineNumber) + ": ";
        if (lineNumber == 1) {
            if (line != kHeader) {
                why = at + "not \"" + std::string(kHeader) + "\"";
                return std::nullopt;
            }
            continue;
        }
        // Blank lines are skipped but counted, so the line number in why matches the file. A blank
        // first line is refused above, as it is not the header.
        if (line.empty()) continue;
        const std::size_t space = line.find(' ');
        const std::string_view name = line.substr(0, space);
        // All that follows the first space, so "music 0.5 x" hands over "0.5 x" and is refused. A
        // name alone gives an empty value, which both parsers refuse.
        const std::string_view value = space == std::string_view::npos ? std::string_view{} : line.substr(space + 1);
        Field* field = nullptr;
        for (Field& f : fields)
            if (f.name == name) field = &f;
        if (!field) {
            why = at + "unknown setting \"" + std::string(name) + "\"";
            return std::nullopt;
        }
        if (field->seen) {
            why = at + std::string(name) + " given twice";
            return std::nullopt;
        }
        if (!field->parse(value, s)) {
            why = at + "bad value \"" + std::string(value) + "\" for " + std::string(name);
            return std::nullopt;
        }
        field->seen = true;
    }
    // Without any line the header test never ran, so empty text is caught here.
    if (lineNumber == 0) {
        why = "empty";
        return std::nullopt;
    }
    // Names the first missing setting in table order, so a file cut short is refused as a whole.
    for (const Field& f : fields)
        if (!f.seen) {
            why = std::string(f.name) + " missing";
            return std::nullopt;
        }
    return s;
}

} // namespace game
