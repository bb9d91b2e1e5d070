/*
 * Makes damaged copies of scene and template files, one for a seed, for checking how a loader
 * answers. The constructor reads the sources; make picks one, parses it, collects pointers to the
 * fields, components and references that can be damaged, draws a kind of damage and applies it to
 * the tree, then writes the tree back to text. Along with the text, a case says what was done and,
 * where known, the place and the message to expect. The pointers reach into the parsed tree, so
 * they hold only until its structure changes.
 */
#include "tools/bad_content/bad_content.h"

#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tools/bad_content/load_cost_kinds.h"

namespace bad_content {
namespace {

using Json = nlohmann::ordered_json;

// A component's field in the tree, and the object that carries it.
struct FieldSite {
    Json* value;
    std::string object, component, field;
};
struct ComponentSite {
    Json* component; // the component's description
    Json* list;      // the "components" list it stands in
    std::string object;
};

// Borrowed pointers into the tree given to collect. An ordered_json object keeps its members in a
// vector, so adding or removing one can move its siblings; a case makes its change and then uses
// no pointer that the change could have moved.
struct Sites {
    std::vector<FieldSite> fields;
    std::vector<ComponentSite> components;
    std::vector<Json*> references; // "@id" strings inside fields
};

void collectReferences(Json& v, std::vector<Json*>& out) {
    if (v.is_string() && v.get_ref<const std::string&>().starts_with("@")) out.push_back(&v);
    if (v.is_array() || v.is_object())
        for (auto& item : v) collectReferences(item, out);
}

// Every object description of the tree: plain objects, template copies, children, templates.
void collectObject(Json& node, Sites& sites) {
    if (!node.is_object()) return;
    const std::string name = node.contains("name") && node["name"].is_string() ? node["name"].get<std::string>()
                                                                               : "GameObject";
    // The components of a node that names a template are passed over, while its children are still
    // visited.
    if (node.contains("components") && node["components"].is_array() && !node.contains("template")) {
        Json& list = node["components"];
        for (auto& c : list) {
            if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) continue;
            sites.components.push_back({&c, &list, name});
            for (auto& [key, value] : c.items()) {
                if (key == "type" || key == "enabled") continue;
                sites.fields.push_back({&value, name, c["type"].get<std::string>(), key});
                collectReferences(value, sites.references);
            }
        }
    }
    if (node.contains("children") && node["children"].is_array())
        for (auto& child : node["children"]) collectObject(child, sites);
}

Sites collect(Json& root) {
    Sites sites;
    if (root.contains("objects") && root["objects"].is_array())
        for (auto& o : root["objects"]) collectObject(o, sites);
    if (root.contains("templates") && root["templates"].is_object())
        for (auto& [name, t] : root["templates"].items()) collectObject(t, sites);
    return sites;
}

// Searches depth first and returns the number in place, so ["a", [3, 4]] gives the 3. Null when
// the value holds none.
Json* firstNumber(Json& v) {
    if (v.is_number()) return &v;
    if (v.is_array() || v.is_object())
        for (auto& item : v)
            if (Json* n = firstNumber(item)) return n;
    return nullptr;
}

// A value of another JSON type than `v`.
Json otherType(const Json& v) {
    if (v.is_number()) return "five";
    if (v.is_string()) return Json::object({{"wrong", true}});
    if (v.is_boolean()) return "yes";
    if (v.is_array()) return Json::object();
    if (v.is_object()) return Json::array({1, 2});
    return 12345; // null
}

// The quotes belong to it: dump writes the marker as a JSON string, and replacing it together with
// its quotes leaves bare text, so "size": "@@BAD_CONTENT_TEXT@@" becomes "size": 1e999. A Json
// number could not carry that, as it does not fit a double.
constexpr const char* kPlaceholder = "\"@@BAD_CONTENT_TEXT@@\"";

} // namespace

Generator::Generator(const std::filesystem::path& contentDir) {
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(contentDir))
        if (e.path().string().ends_with(".scene.json")) files.push_back(e.path());
    for (const auto& e : std::filesystem::directory_iterator(contentDir / "templates"))
        if (e.path().string().ends_with(".templates.json")) files.push_back(e.path());
    // Directory order is unspecified and make picks a source by index, so a seed stands for the
    // same case only when the order is fixed.
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        m_sources.push_back({std::filesystem::relative(f, contentDir).string(), text.str()});
    }
}

// A scene is read by itself. For a library, templates/props.templates.json gives props, and the
// scenes whose text holds "props" in quotes are listed. It is a text search, so a scene using that
// word for something else is listed too.
std::vector<std::string> Generator::scenesReading(const std::string& file) const {
    if (file.ends_with(".scene.json")) return {file};
    const std::string library = std::filesystem::path(file).filename().string();
    const std::string name = library.substr(0, library.size() - std::string(".templates.json").size());
    std::vector<std::string> out;
    for (const Source& s : m_sources)
        if (s.file.ends_with(".scene.json") && s.text.find("\"" + name + "\"") != std::string::npos) out.push_back(s.file);
    return out;
}

Case Generator::make(std::uint64_t seed) const {
    // The factor is odd, so different seeds stay different after the 64-bit wraparound, and seed 0
    // starts the generator at 1.
    std::mt19937_64 rng(seed * 0x9E3779B97F4A7C15ull + 1);
    // n must not be 0, hence the checks for empty lists before the draws. The plain remainder
    // avoids uniform_int_distribution, whose results may differ between standard libraries.
    auto pick = [&](std::size_t n) { return std::size_t(rng() % n); };
    Case c;
    c.seed = seed;
    const Source& source = m_sources[pick(m_sources.size())];
    c.file = source.file;
    Json root = Json::parse(source.text);
    Sites sites = collect(root);
    std::string insert; // text put where the placeholder is, after dumping

    // kKinds is the count and has to stay last: draws from it upwards are taken as indexes into
    // loadCostKinds.
    enum Kind {
        Truncate, HugeNumber, Overflow, WrongType, UnknownField, UnknownComponent, Dangling, DuplicateId,
        CyclicTemplate, DeepNesting, EmptyComponent, MissingLibrary, RequiredLeftOut, HugeString, HugeList, kKinds
    };
    // A kind that finds nothing to damage in this file uses continue to draw again, and the cases
    // below do so before they change root or c. After 21 draws without success the file is cut
    // short, which needs nothing from the tree, so the loop ends.
    for (int attempt = 0;; ++attempt) {
        const std::size_t drawn = pick(kKinds + loadCostKinds().size());
        if (attempt <= 20 && drawn >= kKinds) {
            // With 15 kinds in the enum, a draw of 16 runs entry 1. False leads to another draw.
            if (!loadCostKinds()[drawn - kKinds](root, rng, c)) continue;
            break;
        }
        const Kind kind = attempt > 20 ? Truncate : Kind(drawn);
        switch (kind) {
        case Truncate: {
            c.kind = "the file cut short";
            // The cut falls before the last closing brace: with that brace at index 6, between 1
            // and 6 characters are kept. The text is returned directly, as there is no changed
            // tree to write out.
            const std::size_t last = source.text.rfind('}');
            c.text = source.text.substr(0, 1 + pick(last));
            return c;
        }
        case HugeNumber: {
            std::vector<FieldSite*> numeric;
            for (auto& f : sites.fields)
                if (firstNumber(*f.value)) numeric.push_back(&f);
            if (numeric.empty()) continue;
            FieldSite& f = *numeric[pick(numeric.size())];
            static const double kWild[] = {2147483648.0, -2147483649.0, 1e20, 3.5e38, 1e308, -1e308};
            // Only the first number inside the value is replaced, so a list keeps its length and
            // its other members.
            const double wild = kWild[pick(std::size(kWild))];
            *firstNumber(*f.value) = wild;
            c.kind = "a number of " + Json(wild).dump() + " in a field";
            c.object = f.object, c.component = f.component, c.field = f.field;
            c.message = "out of range";
            break;
        }
        case Overflow: {
            if (sites.fields.empty()) continue;
            FieldSite& f = sites.fields[pick(sites.fields.size())];
            *f.value = "@@BAD_CONTENT_TEXT@@";
            insert = "1e999";
            c.kind = "a number that overflows a double";
            c.message = "number overflow";
            break;
        }
        case WrongType: {
            if (sites.fields.empty()) continue;
            FieldSite& f = sites.fields[pick(sites.fields.size())];
            *f.value = otherType(*f.value);
            c.kind = "a value of the wrong type";
            c.object = f.object, c.component = f.component, c.field = f.field;
            break;
        }
        case UnknownField: {
            if (sites.components.empty()) continue;
            ComponentSite& s = sites.components[pick(sites.components.size())];
            (*s.component)["noSuchField"] = 1;
            c.kind = "an unknown field";
            c.object = s.object, c.component = (*s.component)["type"].get<std::string>(), c.field = "noSuchField";
            c.message = "unknown field";
            break;
        }
        case UnknownComponent: {
            if (sites.components.empty()) continue;
            ComponentSite& s = sites.components[pick(sites.components.size())];
            (*s.component)["type"] = "NoSuchComponent";
            c.kind = "an unknown component";
            c.object = s.object;
            c.message = "unknown component \"NoSuchComponent\"";
            break;
        }
        case Dangling: {
            if (sites.references.empty()) continue;
            *sites.references[pick(sites.references.size())] = "@no_such_object";
            c.kind = "a reference to no object";
            c.message = "\"no_such_object\"";
            break;
        }
        case DuplicateId: {
            if (!root.contains("objects")) continue;
            std::vector<Json*> withId;
            for (auto& o : root["objects"])
                if (o.is_object() && o.contains("id")) withId.push_back(&o);
            if (withId.size() < 2) continue;
            const std::size_t a = pick(withId.size());
            // Draws from one fewer and steps over a, which gives two different objects without a
            // second try. With 3 objects and a = 1, a draw of 0 stays 0 and a draw of 1 becomes 2.
            std::size_t b = pick(withId.size() - 1);
            if (b >= a) ++b;
            (*withId[b])["id"] = (*withId[a])["id"];
            c.kind = "two objects with one id";
            c.message = "is used by two objects";
            break;
        }
        case CyclicTemplate: {
            if (!root.contains("templates") || root["templates"].empty()) continue;
            auto it = root["templates"].begin();
            std::advance(it, long(pick(root["templates"].size())));
            // The template gets a child that is a copy of itself, so one that is only a copy of
            // another template is left out.
            if (!it->is_object() || it->contains("template")) continue;
            (*it)["children"].push_back(Json::object({{"template", it.key()}}));
            c.kind = "a template that contains itself";
            c.message = "contains itself";
            break;
        }
        case DeepNesting: {
            if (sites.fields.empty()) continue;
            FieldSite& f = sites.fields[pick(sites.fields.size())];
            *f.value = "@@BAD_CONTENT_TEXT@@";
            // As many closing as opening brackets, so the text is still valid JSON and its depth
            // of 150 is what stands out.
            insert = std::string(150, '[') + std::string(150, ']');
            c.kind = "nesting past the limit";
            c.message = "nested deeper than";
            break;
        }
        case EmptyComponent: {
            if (sites.components.empty()) continue;
            ComponentSite& s = sites.components[pick(sites.components.size())];
            *s.component = Json::object();
            c.kind = "a component without its type";
            // Only the object can be named, since the type went with the rest of the component.
            c.object = s.object;
            c.message = "needs a \"type\"";
            break;
        }
        case MissingLibrary: {
            if (!root.contains("templateLibraries")) continue;
            root["templateLibraries"].push_back("no_such_library");
            c.kind = "a missing template library";
            c.message = "cannot open the template library";
            break;
        }
        case RequiredLeftOut: {
            std::vector<ComponentSite*> mutants;
            for (auto& s : sites.components)
                if ((*s.component)["type"] == "Mutant" && s.component->contains("fx")) mutants.push_back(&s);
            if (mutants.empty()) continue;
            ComponentSite& s = *mutants[pick(mutants.size())];
            s.component->erase("fx");
            c.kind = "a required field left out";
            c.object = s.object, c.component = "Mutant", c.field = "fx";
            c.message = "missing";
            break;
        }
        case HugeString: {
            std::vector<FieldSite*> strings;
            // Strings starting with @ are left out, because a long one would be a dangling
            // reference and not a long text.
            for (auto& f : sites.fields)
                if (f.value->is_string() && !f.value->get_ref<const std::string&>().starts_with("@")) strings.push_back(&f);
            if (strings.empty()) continue;
            *strings[pick(strings.size())]->value = std::string(200000, 'x');
            c.kind = "a string of 200,000 characters";
            c.mustFail = false;
            break;
        }
        case HugeList: {
            if (!root.contains("objects") || root["objects"].empty()) continue;
            Json& first = root["objects"][pick(root["objects"].size())];
            if (!first.is_object() || first.contains("template")) continue;
            // Replaces the children the object had, so the count is exactly 5,000.
            first["children"] = Json::array();
            for (int i = 0; i < 5000; ++i) first["children"].push_back(Json::object({{"name", "Crowd"}}));
            c.kind = "an object with 5,000 children";
            c.mustFail = false;
            break;
        }
        case kKinds: break;
        }
        break;
    }
    c.text = root.dump(2) + "\n";
    // Runs only for the cases that put the marker in; without it find would return npos and
    // replace would throw out_of_range.
    if (!insert.empty()) c.text.replace(c.text.find(kPlaceholder), std::string(kPlaceholder).size(), insert);
    return c;
}

} // namespace bad_content
