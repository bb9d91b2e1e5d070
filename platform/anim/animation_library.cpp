/*
 * Turns controller names into shared, parsed controllers, and lets scene fields hold them.
 * AnimationLibrary::load() resolves, reads and parses a file on the first request for a name and
 * keeps the outcome, good or bad, in m_entries. The codec below calls it for each field that names
 * a controller and passes the file's problems on to the scene's error list.
 */
#include "platform/anim/animation_library.h"

#include "platform/core/files.h"

namespace engine {

std::shared_ptr<const AnimatorController> AnimationLibrary::load(std::string_view name,
                                                                 std::vector<LoadError>& errors) {
    // Held through reading and parsing, so two threads asking for one name read its file once;
    // requests for other names wait meanwhile.
    std::lock_guard lock(m_mutex);
    auto it = m_entries.find(std::string(name));
    if (it == m_entries.end()) {
        Entry entry;
        std::string why;
        const auto path = resolveContentName(m_folder, name, ".json", why);
        const auto text = path ? readTextFile(*path, FileKind::Animation, why) : std::nullopt;
        if (!path) {
            entry.errors.push_back({m_folder.string(), 0, {}, {}, {}, {},
                                    "no controller file: " + why});
        } else if (!text) {
            entry.errors.push_back({path->string(), 0, {}, {}, {}, {}, "cannot open the animation controller file: it " + why});
        } else {
            // Problems go into the entry rather than straight to the caller, so that they are
            // remembered along with a null controller.
            entry.controller = AnimatorController::parse(std::string(name), path->string(), *text, entry.errors);
        }
        it = m_entries.emplace(std::string(name), std::move(entry)).first;
    }
    // Runs for remembered entries too: every request for a broken name gets its problems again,
    // appended to what the caller's list already holds.
    errors.insert(errors.end(), it->second.errors.begin(), it->second.errors.end());
    return it->second.controller;
}

namespace {

class ControllerCodec final : public FieldCodec {
public:
    std::string expected() const override { return "the name of an animation controller"; }
    void read(const JsonNode& value, void* field, ReadContext& ctx) const override {
        auto* out = static_cast<AnimatorControllerRef*>(field);
        if (value.isNull()) {
            *out = {};
            return;
        }
        // Each error path returns before the field is written, leaving its previous value; only an
        // explicit null clears it.
        if (!value.isString()) return ctx.expected(value, *this);
        AnimationLibrary* library = ctx.assets ? ctx.assets->find<AnimationLibrary>() : nullptr;
        if (!library) return ctx.error(value, "this run has no animation library to find \"" + value.string + "\" in");
        std::vector<LoadError> problems;
        auto controller = library->load(value.string, problems);
        if (!controller) {
            // Many objects may name one broken file: its problems are listed once per load.
            if (ctx.errors)
                for (LoadError& p : problems) {
                    const std::string text = p.text();
                    // load() repeats its problems on each call, so they are compared by text:
                    // three objects naming a file with two problems give those two once, plus
                    // three "cannot be used" errors, one per field.
                    bool seen = false;
                    for (const LoadError& e : *ctx.errors) seen = seen || e.text() == text;
                    if (!seen) ctx.errors->push_back(std::move(p));
                }
            return ctx.error(value, "the animation controller \"" + value.string + "\" cannot be used (see above)");
        }
        *out = {std::move(controller), ctx.file, value.line};
    }
};

} // namespace

std::shared_ptr<const FieldCodec> FieldTraits<AnimatorControllerRef>::codec() {
    // The codec has no state, so one instance serves all fields; initialisation of a local static
    // is thread-safe.
    static auto c = std::make_shared<ControllerCodec>();
    return c;
}

} // namespace engine
