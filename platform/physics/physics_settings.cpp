/*
 * Reads physics.json over a default PhysicsSettings, so the caller gets usable values on every
 * path. A missing file gives the defaults silently; one that cannot be read, does not parse or is
 * not an object is logged first. After that each entry is judged alone, and a bad one is logged
 * without touching the others.
 */
#include "platform/physics/physics_settings.h"

#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/scene/json_node.h"

#include <cmath>

namespace engine {
namespace {
constexpr double kMaxGravity = 1000; // m/s², a hundred times Earth's: beyond it bodies tunnel through floors
}

PhysicsSettings readPhysicsSettings(const std::filesystem::path& contentDir) {
    PhysicsSettings settings;
    const std::filesystem::path path = contentDir / "physics.json";
    const std::string file = path.string();
    if (!fileExists(path)) return settings;
    std::string why;
    const std::optional<std::string> text = readTextFile(path, FileKind::Settings, why);
    if (!text) {
        log::error(file, ": ", why, "; using the default physics settings");
        return settings;
    }
    const JsonParseResult parsed = parseJson(*text);
    if (!parsed.ok) {
        log::error(file, ":", parsed.errorLine, ": ", parsed.error, "; using the default physics settings");
        return settings;
    }
    if (!parsed.root.isObject()) {
        log::error(file, ":", parsed.root.line, ": expected an object; using the default physics settings");
        return settings;
    }
    for (const auto& [key, value] : parsed.root.members) {
        if (key == "gravity") {
            // The size is checked before any item is read, and the loop stops at the first item
            // that is not a number.
            bool ok = value.isArray() && value.items.size() == 3;
            const JsonNode* wild = nullptr;
            Vec3 g{0};
            for (std::size_t i = 0; ok && i < 3; ++i) {
                ok = value.items[i].isNumber();
                if (ok && !(value.items[i].isSaneNumber() && std::abs(value.items[i].number) <= kMaxGravity))
                    wild = &value.items[i];
                if (ok) g[int(i)] = float(value.items[i].number);
            }
            // Gravity is replaced as a whole or not at all: for [0, -2000, 0] all three are
            // numbers, so ok holds, but wild points at -2000 and the default stays.
            if (!ok)
                log::error(file, ":", value.line, ": \"gravity\": expected [x, y, z], got ", value.describe());
            else if (wild)
                log::error(file, ":", wild->line, ": \"gravity\": each of x, y, z is from -", kMaxGravity, " to ",
                           kMaxGravity, " m/s², got ", wild->describe(), "; using the default gravity");
            else
                settings.gravity = g;
        } else if (key == "queriesHitTriggers") {
            if (value.isBool())
                settings.queriesHitTriggers = value.boolean;
            else
                log::error(file, ":", value.line, ": \"queriesHitTriggers\": expected true or false, got ",
                           value.describe());
        } else if (key != "comment") {
            // A key named "comment" is accepted without a word, so the file can carry notes.
            log::error(file, ":", value.line, ": unknown setting \"", key, "\"");
        }
    }
    return settings;
}

} // namespace engine
