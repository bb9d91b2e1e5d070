/*
 * Four makers that each plant one fault in a parsed JSON tree and describe it in the Case. They
 * share a pattern: collect the places that fit, return false if there are none, pick one with the
 * caller's generator, edit it in place, then fill in what the error should say. The edit comes
 * after the last check, so a false return leaves the tree and the Case as they were. The makers do
 * not set the seed, file or text of the Case. loadCostKinds() hands them out as a table.
 */
#include "tools/bad_content/load_cost_kinds.h"

#include <string>

namespace bad_content {
namespace {

using Json = nlohmann::ordered_json;

// `n` must not be 0, so callers check for an empty list first.
std::size_t pick(std::mt19937_64& rng, std::size_t n) { return std::size_t(rng() % n); }

std::string nameOf(const Json& node) {
    return node.contains("name") && node["name"].is_string() ? node["name"].get<std::string>() : "GameObject";
}

// Compares the exact type name; entries that are not objects or have no type are passed over.
bool hasComponent(const Json& node, const std::string& type) {
    if (!node.contains("components") || !node["components"].is_array()) return false;
    for (const auto& c : node["components"])
        if (c.is_object() && c.contains("type") && c["type"] == type) return true;
    return false;
}

// The scene's own objects written out in full (no template copies, whose parts live elsewhere).
void plainObjects(Json& list, std::vector<Json*>& out) {
    // Parents come before their children. The pointers lead into the arrays themselves and go
    // stale once an array that holds them grows, so a maker collects first and edits last.
    if (!list.is_array()) return;
    for (auto& o : list) {
        if (!o.is_object() || o.contains("template")) continue;
        out.push_back(&o);
        if (o.contains("children")) plainObjects(o["children"], out);
    }
}

std::vector<Json*> sceneObjects(Json& root) {
    std::vector<Json*> out;
    if (root.contains("objects")) plainObjects(root["objects"], out);
    return out;
}

bool repeatedLibrary(Json& root, std::mt19937_64& rng, Case& c) {
    if (!root.contains("templateLibraries") || !root["templateLibraries"].is_array() ||
        root["templateLibraries"].empty())
        return false;
    Json& libraries = root["templateLibraries"];
    // A copy, not a reference, because push_back may move the array's elements. A list of 2 ends
    // up with 1,002 entries.
    const Json name = libraries[pick(rng, libraries.size())];
    for (int i = 0; i < 1000; ++i) libraries.push_back(name);
    c.kind = "a template library named 1,000 times more";
    c.message = "is named more than once";
    return true;
}

bool hugeChildList(Json& root, std::mt19937_64& rng, Case& c) {
    std::vector<Json*> objects = sceneObjects(root);
    if (objects.empty()) return false;
    Json& parent = *objects[pick(rng, objects.size())];
    // Indexing adds a null "children" when there is none; the next line turns that, or any other
    // value that is not an array, into an empty list.
    Json& children = parent["children"];
    if (!children.is_array()) children = Json::array();
    // The children have a name but no id, so the case does not also become one of repeated ids.
    for (int i = 0; i < 50000; ++i) children.push_back(Json::object({{"name", "Crowd"}}));
    c.kind = "an object with 50,000 children";
    c.mustFail = false;
    return true;
}

// Classes an object holds one of at most (their descriptions say so).
const char* const kSingle[] = {"Button", "Mutant", "Screen_Title_Menu", "Crosshair", "Animator", "Image", "Text",
                               "Canvas", "RectTransform", "Rigidbody", "CharacterController", "NavMeshAgent",
                               "FirstPersonController", "Player", "Doors", "Inventory", "Death_Script"};

bool duplicateSingle(Json& root, std::mt19937_64& rng, Case& c) {
    // A list and an index rather than a pointer to the component, since the insertion needs a
    // position.
    struct Site {
        Json* list;
        std::size_t index;
        std::string object, type;
    };
    std::vector<Site> sites;
    for (Json* o : sceneObjects(root)) {
        if (!o->contains("components") || !(*o)["components"].is_array()) continue;
        Json& list = (*o)["components"];
        for (std::size_t i = 0; i < list.size(); ++i)
            for (const char* single : kSingle)
                if (list[i].is_object() && list[i].contains("type") && list[i]["type"] == single)
                    sites.push_back({&list, i, nameOf(*o), single});
    }
    if (sites.empty()) return false;
    const Site& s = sites[pick(rng, sites.size())];
    // Copied before the insertion, which shifts or reallocates the elements. The copy lands right
    // behind the original: for index 2 it becomes 3 and later components move up by one.
    const Json copy = (*s.list)[s.index];
    s.list->insert(s.list->begin() + long(s.index) + 1, copy);
    c.kind = "a second " + s.type + " on one object";
    c.object = s.object;
    // The type is expected within the message text, so c.component stays empty.
    c.message = "component \"" + s.type + "\": a second " + s.type;
    return true;
}

// Object references that need a component on the object named, and the component.
struct Needed {
    const char *type, *field, *needs;
};
const Needed kNeeded[] = {
    {"Crosshair", "player", "FirstPersonController"}, {"Crosshair", "weapon", "WeaponScript"},
    {"AmmoCounter", "weapon", "WeaponScript"},        {"HurtFeedback", "player", "Player"},
    {"Death_Script", "mc", "Menu_Game"},              {"Death_Script", "ch", "Camera_FPS"},
    {"Death_Watch", "gm", "Death_Script"},            {"Load_Scene", "triggerLab", "TriggerEvent"},
    {"Load_Scene", "triggerFade", "TriggerEvent"},
};

bool wrongKindReference(Json& root, std::mt19937_64& rng, Case& c) {
    const std::vector<Json*> objects = sceneObjects(root);
    struct Site {
        Json* value;
        std::string object;
        const Needed* need;
    };
    // Only fields that are present and hold a string count, so the fault replaces a value and
    // never adds a field.
    std::vector<Site> sites;
    for (Json* o : objects) {
        if (!o->contains("components") || !(*o)["components"].is_array()) continue;
        for (auto& comp : (*o)["components"])
            for (const Needed& n : kNeeded)
                if (comp.is_object() && comp.contains("type") && comp["type"] == n.type && comp.contains(n.field) &&
                    comp[n.field].is_string())
                    sites.push_back({&comp[n.field], nameOf(*o), &n});
    }
    if (sites.empty()) return false;
    const Site& s = sites[pick(rng, sites.size())];
    // A target needs a string id, because the reference is written as "@" and the id: "door" gives
    // "@door". The object that holds the field may be picked too if it lacks the component.
    std::vector<const Json*> wrong;
    for (const Json* o : objects)
        if (o->contains("id") && (*o)["id"].is_string() && !hasComponent(*o, s.need->needs)) wrong.push_back(o);
    // The generator has already moved on by one draw here, though nothing was edited.
    if (wrong.empty()) return false;
    const Json& target = *wrong[pick(rng, wrong.size())];
    *s.value = "@" + target["id"].get<std::string>();
    c.kind = std::string("a reference to an object without ") + s.need->needs;
    c.object = s.object, c.component = s.need->type, c.field = s.need->field;
    c.message = std::string("has no ") + s.need->needs + " component";
    return true;
}

} // namespace

const std::vector<KindMaker>& loadCostKinds() {
    // Built once, on the first call. The order matters to anyone who picks by index: a new maker
    // in the middle shifts those after it.
    static const std::vector<KindMaker> kinds = {repeatedLibrary, hugeChildList, duplicateSingle, wrongKindReference};
    return kinds;
}

} // namespace bad_content
