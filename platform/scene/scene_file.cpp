/*
 * Turns scene text into game objects in two stages: SceneFile parses and shape-checks the text and
 * its template libraries, then a Builder walks the nodes and makes objects, components and
 * template copies. SceneBuild runs a Builder over one top-level object per step; finish() makes
 * the rest, checks the templates, binds the waiting references and gives a scene only if no error
 * was added. Problems in the data are appended to a shared error list, so one load can report
 * many. ObjectTemplate::build and instantiate use the same Builder to copy a single template on
 * request.
 */
#include "platform/scene/scene_file.h"

#include <map>
#include <set>
#include <sstream>
#include <tuple>
#include <unordered_map>

#include "platform/core/class_info.h"
#include "platform/core/files.h"
#include "platform/core/world.h"
#include "platform/scene/field_codec.h"

namespace engine {
// Named, not anonymous: SceneBuild::State holds a Builder, and a unity build (the sanitizer
// presets) would take this file for a header and refuse a member of an anonymous type.
namespace scene_file_detail {

// Keys of an object written out in full. A key outside the set is reported, so a misspelt one does
// not pass unnoticed.
const std::set<std::string, std::less<>> kObjectKeys = {"id",       "name",  "tag",        "layer",   "active",
                                                        "position", "rotation", "scale", "components", "children"};
// Keys of a placed template copy. It has "set" in place of "components": a placement changes
// fields of the template's components but cannot add components to its root.
const std::set<std::string, std::less<>> kInstanceKeys = {"template", "id",       "name",  "tag", "layer",
                                                          "active",   "position", "rotation", "scale", "set",
                                                          "children"};

// Builds objects out of scene-file nodes. Ids resolve in the innermost template copy first,
// then in the file; what neither holds is an error.
class Builder {
public:
    // `options` is kept by reference and `errors` by pointer, so both must outlive the Builder.
    // The body reads m_file because `file` has been moved from by then.
    Builder(std::shared_ptr<const SceneFile> file, const BuildOptions& options, std::vector<LoadError>& errors)
        : m_file(std::move(file)), m_options(options) {
        m_ctx.file = m_file->fileName();
        m_ctx.errors = &errors;
        m_ctx.assets = options.assets;
        m_ctx.sceneFile = m_file;
    }

    using Scope = std::unordered_map<std::string, GameObject*>;

    // Builds a template's root; problems inside it name the file it is written in.
    GameObject* buildTemplate(const TemplateEntry& tpl, Transform* parent, Scope& scope) {
        // The file name is put back afterwards because a template may come from a library: the
        // placement's own errors, such as those in "set", belong to the file around it.
        const std::string saved = m_ctx.file;
        m_ctx.file = tpl.file->fileName();
        GameObject* root = build(*tpl.node, parent, scope);
        m_ctx.file = saved;
        return root;
    }

    // While objects are read the directory is still empty; SceneBuild::finish() fills it. Template
    // fields receive the same shared pointer, so they can look up scene ids later.
    void setSceneIds(std::shared_ptr<IdDirectory> ids) { m_ctx.sceneIds = std::move(ids); }
    ReadContext& ctx() { return m_ctx; }
    std::vector<std::unique_ptr<GameObject>>& objects() { return m_objects; }

    // A null result means the problem is already in the error list. Callers can therefore skip the
    // object and carry on with its siblings.
    GameObject* build(const JsonNode& node, Transform* parent, Scope& scope) {
        if (!node.isObject()) {
            error(node, "expected an object description, got " + node.describe());
            return nullptr;
        }
        if (const JsonNode* tpl = node.find("template")) return buildInstance(node, *tpl, parent, scope);
        return buildPlain(node, parent, scope);
    }

    // Resolves the references made since `begin` that name ids of `scope`; the others stay
    // deferred for an outer scope.
    void resolve(std::size_t begin, const Scope& scope) {
        // Compacts the list in place and keeps its order. With begin 2, waiting ids a, b, c in
        // slots 2 to 4 and a scope that holds only b: a stays, b is bound, c moves to slot 3 and
        // the size becomes 4. Entries before `begin` belong to outer objects and are not looked
        // at.
        auto& deferred = m_ctx.deferred;
        std::size_t out = begin;
        for (std::size_t i = begin; i < deferred.size(); ++i) {
            auto it = scope.find(deferred[i].id);
            if (it == scope.end()) {
                // The test avoids moving an entry onto itself, which could empty its strings.
                if (out != i) deferred[out] = std::move(deferred[i]);
                ++out;
                continue;
            }
            bindDeferred(deferred[i], *it->second);
        }
        deferred.resize(out);
    }

    // The binder writes through the field address captured when the value was read, so the owning
    // component must still be alive at that address. The error uses the place stored then, since
    // the context has moved on to other objects.
    void bindDeferred(ReadContext::Deferred& d, GameObject& target) {
        std::string problem = d.bind(target);
        if (!problem.empty()) {
            d.where.message = "expected a reference to an object with the right component: " + problem;
            m_ctx.errors->push_back(d.where);
        }
    }

    // Whatever is still deferred found no object: report each.
    void reportUnresolved() {
        for (auto& d : m_ctx.deferred) {
            // The callback is optional. When it names another scene for the id, the message says
            // that the reference crosses scenes instead of calling the id unknown.
            const std::string other = m_options.sceneOfForeignId ? m_options.sceneOfForeignId(d.id) : "";
            d.where.message = other.empty()
                                  ? "no object with id \"" + d.id + "\" in this file"
                                  : "\"@" + d.id + "\" is an object of scene \"" + other +
                                        "\"; scene data can refer only to objects of its own scene";
            m_ctx.errors->push_back(d.where);
        }
        // finish() uses one checking Builder for several templates; entries left here would be
        // reported again for the next one.
        m_ctx.deferred.clear();
    }

    // Two components of one class that share a value of a unique field: the later is the error.
    void checkUniqueFields() {
        std::map<std::tuple<const FieldInfo*, std::string>, const UniqueWrite*> seen;
        for (const UniqueWrite& w : m_uniqueOrder) {
            if (!w.read) continue;
            // The value is taken from the component now, after the overrides, and not from the
            // JSON that was read first.
            const auto [it, isNew] = seen.try_emplace({w.field, w.field->uniqueKey(w.component)}, &w);
            if (isNew) continue;
            LoadError e = w.where;
            const LoadError& first = it->second->where;
            e.message = "the " + w.field->name + " " + std::get<1>(it->first) + " is also that of object \"" +
                        first.object + "\" (" + first.file + ":" + std::to_string(first.line) +
                        "); no two in a scene share one";
            m_ctx.errors->push_back(std::move(e));
        }
    }

    // Components of one-per-world classes, one of each class (a second is an error already).
    std::vector<std::pair<const Component*, LoadError>>& onePerWorld() { return m_onePerWorld; }

private:
    void error(const JsonNode& at, std::string message) { m_ctx.error(at, std::move(message)); }

    template <class T>
    bool readAs(const JsonNode& value, T& out, const char* field) {
        const std::string saved = m_ctx.field;
        m_ctx.field = field;
        // Codecs return nothing, so success is judged by whether the error list grew during the
        // read.
        const std::size_t before = m_ctx.errors->size();
        codecFor<T>()->read(value, &out, m_ctx);
        m_ctx.field = saved;
        return m_ctx.errors->size() == before;
    }

    // A setter runs only for a key that is present and was read without error. This matters for
    // placements, which call this on a finished copy: what they leave out keeps the template's
    // value.
    void readObjectProperties(const JsonNode& node, GameObject& object) {
        std::string text;
        if (const JsonNode* v = node.find("tag"); v && readAs(*v, text, "tag")) object.setTag(text);
        int layer = 0;
        if (const JsonNode* v = node.find("layer"); v && readAs(*v, layer, "layer")) {
            // 0 and 31 are accepted, 32 and -1 are refused. readAs has already restored the
            // context's field name, so the message itself says that it is about the layer.
            if (layer < 0 || layer > 31)
                m_ctx.error(*v, "a layer is a number from 0 to 31");
            else
                object.setLayer(layer);
        }
        bool active = true;
        if (const JsonNode* v = node.find("active"); v && readAs(*v, active, "active")) object.setActive(active);
        Vec3 vec{0};
        Transform& t = object.transform();
        if (const JsonNode* v = node.find("position"); v && readAs(*v, vec, "position")) t.setLocalPosition(vec);
        Quat rot{1, 0, 0, 0};
        if (const JsonNode* v = node.find("rotation"); v && readAs(*v, rot, "rotation")) t.setLocalRotation(rot);
        if (const JsonNode* v = node.find("scale"); v && readAs(*v, vec, "scale")) t.setLocalScale(vec);
    }

    void checkKeys(const JsonNode& node, const std::set<std::string, std::less<>>& allowed) {
        for (const auto& [key, v] : node.members)
            if (!allowed.contains(key)) error(v, "unknown key \"" + key + "\"");
    }

    void registerId(const JsonNode& node, GameObject& object, Scope& scope) {
        const JsonNode* id = node.find("id");
        if (!id) return;
        if (!id->isString() || id->string.empty()) return error(*id, "an id is a non-empty string");
        // emplace keeps the first owner of an id, so the error falls on the later object.
        if (!scope.emplace(id->string, &object).second)
            return error(*id, "the id \"" + id->string + "\" is used by two objects");
        // Objects added under a placement belong to its copy and to the file around it alike.
        Scope* within = &scope;
        // Walks outward from the innermost placement, following the pairs that start at the
        // current scope. If copy L2 is added under copy L, which is placed in the file scope F, a
        // child added under L2 is entered in L2, then L, then F. Objects written inside a template
        // are registered while no pair starts at their scope, so their ids stay private to the
        // copy.
        for (auto it = m_added.rbegin(); it != m_added.rend(); ++it) {
            if (it->first != within) continue;
            within = it->second;
            if (!within->emplace(id->string, &object).second)
                return error(*id, "the id \"" + id->string + "\" is used by two objects");
        }
    }

    GameObject* makeObject(const JsonNode& node, Transform* parent, const std::string& fallbackName) {
        std::string name = fallbackName;
        if (const JsonNode* v = node.find("name")) {
            if (v->isString())
                name = v->string;
            else
                error(*v, "expected a string for the name, got " + v->describe());
        }
        // A wrong name is reported but the object is still made under the fallback name, so the
        // rest of its description gets checked too.
        auto object = std::make_unique<GameObject>(name);
        GameObject* raw = object.get();
        if (parent) raw->transform().setParent(parent, false);
        // The object is stored before its children are built, so parents precede children in
        // m_objects and a template's root comes first. instantiate() relies on that when it takes
        // front(). The raw pointer survives growth of the vector because the object itself is on
        // the heap.
        m_objects.push_back(std::move(object));
        return raw;
    }

    GameObject* buildPlain(const JsonNode& node, Transform* parent, Scope& scope) {
        checkKeysFor(node, kObjectKeys);
        GameObject* object = makeObject(node, parent, "GameObject");
        // Errors from here on name this object. leaveObject() must run before returning, or the
        // next sibling's errors would carry this name.
        const auto savedObject = enterObject(node, *object);
        readObjectProperties(node, *object);
        if (const JsonNode* comps = node.find("components")) {
            if (!comps->isArray())
                error(*comps, "expected a list of components, got " + comps->describe());
            else
                for (const JsonNode& c : comps->items) buildComponent(c, *object);
        }
        // Ids can be registered after the components were read because references are only bound
        // later; an object may even refer to itself.
        registerId(node, *object, scope);
        buildChildren(node, *object, scope);
        leaveObject(savedObject);
        return object;
    }

    // The object does not exist yet at this point, so its name is borrowed from the node to let
    // unknown-key errors name it.
    void checkKeysFor(const JsonNode& node, const std::set<std::string, std::less<>>& keys) {
        const std::string saved = m_ctx.object;
        if (const JsonNode* n = node.find("name"); n && n->isString()) m_ctx.object = n->string;
        checkKeys(node, keys);
        m_ctx.object = saved;
    }

    void buildChildren(const JsonNode& node, GameObject& object, Scope& scope) {
        const JsonNode* children = node.find("children");
        if (!children) return;
        if (!children->isArray()) return error(*children, "expected a list of objects, got " + children->describe());
        // Children share the scope of their parent. The result is ignored: a child that failed has
        // been reported and does not stop the others.
        for (const JsonNode& child : children->items) build(child, &object.transform(), scope);
    }

    // Sets the object part of the context; returns what it replaced.
    std::pair<std::string, std::string> enterObject(const JsonNode& node, const GameObject& object) {
        auto saved = std::make_pair(m_ctx.object, m_ctx.objectId);
        m_ctx.object = object.name();
        const JsonNode* id = node.find("id");
        // The id is left empty when it equals the name, so an error does not print the same word
        // twice.
        m_ctx.objectId = id && id->isString() && id->string != object.name() ? id->string : "";
        return saved;
    }
    void leaveObject(const std::pair<std::string, std::string>& saved) {
        m_ctx.object = saved.first;
        m_ctx.objectId = saved.second;
    }

    void buildComponent(const JsonNode& node, GameObject& object) {
        if (!node.isObject()) return error(node, "expected a component description, got " + node.describe());
        const JsonNode* type = node.find("type");
        if (!type || !type->isString()) return error(node, "a component needs a \"type\" naming its class");
        const ClassInfo* info = ClassRegistry::global().find(type->string);
        if (!info) return error(*type, "unknown component \"" + type->string + "\"");
        // A class can be registered without a factory; such a class is known by name but cannot be
        // created from scene data.
        if (!info->create) return error(*type, "\"" + type->string + "\" cannot be placed in a scene");
        const std::string savedComponent = m_ctx.component;
        m_ctx.component = info->name;
        // Checked before the component is created, so a refused one leaves nothing in the deferred
        // references or the unique-value records.
        if (info->single)
            for (const auto& other : object.components())
                if (other->classInfo() == info) {
                    error(*type, "a second " + info->name + " on one object; it takes one at most");
                    m_ctx.component = savedComponent;
                    return;
                }
        // Fields are filled before the object takes the component over. Deferred references hold
        // addresses inside it, and these stay valid because adopting moves the pointer and not the
        // component.
        std::unique_ptr<Component> component = info->create();
        for (const auto& [key, value] : node.members) {
            if (key == "type") continue;
            if (key == "enabled") {
                if (value.isBool())
                    component->setEnabled(value.boolean);
                else
                    error(value, "expected true or false for \"enabled\", got " + value.describe());
                continue;
            }
            readField(*info, key, value, component.get());
        }
        // Looks at the JSON and not at the component, so a field left at its default still counts
        // as missing, and so does an explicit null. For a component written in a template the
        // field must stand in the template: a placement's "set" is applied later and is not
        // consulted here.
        for (const FieldInfo& field : info->fields)
            if (field.required) {
                const JsonNode* value = node.find(field.name);
                if (!value || value->isNull()) {
                    const std::string savedField = m_ctx.field;
                    m_ctx.field = field.name;
                    // A null value is reported at its own line, an absent one at the line of the
                    // component.
                    error(value ? *value : node, "missing: a " + info->name + " cannot work without it");
                    m_ctx.field = savedField;
                }
            }
        if (info->onePerWorld) {
            LoadError where{m_ctx.file, type->line, m_ctx.object, m_ctx.objectId, m_ctx.component, {}, {}};
            // The first component of the class is recorded with its place and passed on for the
            // later check against the world. A further one is only reported, pointing back to the
            // first, so the list holds one entry per class.
            if (auto [first, isNew] = m_onePerWorldFirst.try_emplace(info, where); !isNew) {
                where.message = "a second " + info->name + " in the scene (the first is on object \"" +
                                first->second.object + "\", " + first->second.file + ":" +
                                std::to_string(first->second.line) + "); there is one at most";
                m_ctx.errors->push_back(std::move(where));
            } else {
                m_onePerWorld.emplace_back(component.get(), std::move(where));
            }
        }
        object.adoptComponent(std::move(component));
        m_ctx.component = savedComponent;
    }

    // Serves both fresh components and overrides, so both feed the record of unique values.
    void readField(const ClassInfo& info, const std::string& key, const JsonNode& value, Component* component) {
        const FieldInfo* field = info.findField(key);
        const std::string savedField = m_ctx.field;
        m_ctx.field = key;
        if (!field) {
            error(value, "unknown field");
        } else {
            const std::size_t before = m_ctx.errors->size();
            field->codec->read(value, field->address(component), m_ctx);
            // The growth of the error list tells whether the value was accepted; a refused one
            // must not be compared, since the component still holds something else.
            if (field->uniqueKey) noteUniqueWrite(value, *field, component, m_ctx.errors->size() == before);
        }
        m_ctx.field = savedField;
    }

    // The last write of each unique field of each component, and where it was written.
    void noteUniqueWrite(const JsonNode& value, const FieldInfo& field, Component* component, bool read) {
        // The map gives the position in m_uniqueOrder, which stays right when the vector grows, as
        // a pointer would not. If a template writes id 1 and the placement sets 3, the second call
        // finds the same entry and moves its place to the override, so the copy is compared once,
        // with 3.
        const auto [it, isNew] = m_uniqueWrites.try_emplace({component, &field}, m_uniqueOrder.size());
        if (isNew) m_uniqueOrder.push_back({component, &field, {}, true});
        m_uniqueOrder[it->second].read = read; // a value refused is reported already, not compared
        m_uniqueOrder[it->second].where = {m_ctx.file,      value.line, m_ctx.object, m_ctx.objectId,
                                           m_ctx.component, m_ctx.field, {}};
    }

    GameObject* buildInstance(const JsonNode& node, const JsonNode& tplName, Transform* parent, Scope& scope) {
        checkKeysFor(node, kInstanceKeys);
        if (!tplName.isString()) {
            error(tplName, "expected a template name, got " + tplName.describe());
            return nullptr;
        }
        const TemplateEntry tpl = m_file->findTemplate(tplName.string);
        if (!tpl) {
            error(tplName, "no template named \"" + tplName.string + "\" in this file or its libraries");
            return nullptr;
        }
        // If template A places B and B places A again, the stack holds A and B when A is asked for
        // once more, and the build stops with an error. Without this test the recursion would not
        // end.
        for (const std::string& open : m_templateStack)
            if (open == tplName.string) {
                error(tplName, "the template \"" + tplName.string + "\" contains itself");
                return nullptr;
            }
        m_templateStack.push_back(tplName.string);
        // Ids of this copy go into a scope of their own, so two copies of one template can both
        // contain an object called "bulb".
        Scope local;
        // Marks where this copy's references start; resolve() below leaves earlier ones alone.
        const std::size_t begin = m_ctx.deferred.size();
        GameObject* root = buildTemplate(tpl, parent, local);
        // Popped before the added children are built: the template is complete by then, so a child
        // may place another copy of it.
        m_templateStack.pop_back();
        if (!root) return nullptr;

        // The new name is set before enterObject(), so later errors use the name of the placement
        // and not that of the template.
        if (const JsonNode* v = node.find("name")) {
            if (v->isString())
                root->setName(v->string);
            else
                error(*v, "expected a string for the name, got " + v->describe());
        }
        const auto savedObject = enterObject(node, *root);
        readObjectProperties(node, *root);
        if (const JsonNode* set = node.find("set")) {
            // While this is set, a new reference or list in "set" drops the template's references
            // still waiting for the same storage. A list that is resized may free its old
            // elements, and a binder kept for them would write to dead memory. It is switched off
            // before the children, which are new objects with nothing to replace.
            m_ctx.overriding = true;
            applyOverrides(*set, *root);
            m_ctx.overriding = false;
        }
        // Children are added only after "set" was applied, so override paths find the template's
        // own objects and not the added ones.
        m_added.emplace_back(&local, &scope);
        buildChildren(node, *root, local);
        m_added.pop_back();
        // References from the template, from "set" and from added children look in this copy
        // first. In two copies of a lamp, "@bulb" thus binds to each copy's own bulb; ids not
        // found here wait for the outer scope.
        resolve(begin, local);
        // The placement's own id goes to the outer scope, where the rest of the file can refer to
        // it.
        registerId(node, *root, scope);
        leaveObject(savedObject);
        return root;
    }

    // "set": { "Doors": { "id": 3 }, "Panel/Light": { ... } } changes fields of the copy.
    void applyOverrides(const JsonNode& set, GameObject& root) {
        if (!set.isObject()) return error(set, "expected an object of component overrides, got " + set.describe());
        for (const auto& [key, fields] : set.members) {
            // The last colon splits the key: "Panel/Light:Doors" means the Doors component of the
            // child Panel/Light. Without a colon the whole key is a class name and the root is
            // meant.
            const auto colon = key.rfind(':');
            const std::string path = colon == std::string::npos ? "" : key.substr(0, colon);
            const std::string className = colon == std::string::npos ? key : key.substr(colon + 1);
            Transform* target = path.empty() ? &root.transform() : root.transform().find(path);
            if (!target) {
                error(fields, "the template has no child \"" + path + "\"");
                continue;
            }
            const ClassInfo* info = ClassRegistry::global().find(className);
            // Stays null both for an unknown class and for one the object lacks, so a single error
            // below covers the two. If the object has several components of the class, the first
            // is changed.
            Component* component = nullptr;
            if (info)
                for (const auto& c : target->gameObject().components())
                    if (c->classInfo() == info) {
                        component = c.get();
                        break;
                    }
            if (!component) {
                error(fields, "the template's object \"" + target->gameObject().name() + "\" has no " + className +
                                  " component");
                continue;
            }
            if (!fields.isObject()) {
                error(fields, "expected an object of field values, got " + fields.describe());
                continue;
            }
            const std::string savedComponent = m_ctx.component;
            m_ctx.component = info->name;
            for (const auto& [fieldName, value] : fields.members) {
                if (fieldName == "enabled" && value.isBool()) {
                    component->setEnabled(value.boolean);
                    continue;
                }
                readField(*info, fieldName, value, component);
            }
            m_ctx.component = savedComponent;
        }
    }

    // Keeps the parsed tree alive while nodes and template entries point into it.
    std::shared_ptr<const SceneFile> m_file;
    const BuildOptions& m_options;
    ReadContext m_ctx;
    // Owns what was built until the caller moves it out; scopes and deferred binders hold plain
    // pointers into these objects.
    std::vector<std::unique_ptr<GameObject>> m_objects;
    std::vector<std::string> m_templateStack;
    std::vector<std::pair<Scope*, Scope*>> m_added; // placements adding children: copy's scope, outer scope
    struct UniqueWrite {
        Component* component;
        const FieldInfo* field;
        LoadError where;
        bool read;
    };
    std::map<std::pair<const Component*, const FieldInfo*>, std::size_t> m_uniqueWrites; // -> m_uniqueOrder
    std::vector<UniqueWrite> m_uniqueOrder;                                              // in build order
    std::vector<std::pair<const Component*, LoadError>> m_onePerWorld;
    std::unordered_map<const ClassInfo*, LoadError> m_onePerWorldFirst; // where each class's first stands
};

} // namespace scene_file_detail

using namespace scene_file_detail;

std::shared_ptr<const SceneFile> SceneFile::read(const std::filesystem::path& path, std::vector<LoadError>& errors) {
    std::string why;
    const std::optional<std::string> text = readTextFile(path, FileKind::Scene, why);
    if (!text) {
        errors.push_back(LoadError::inFile(path.string(), 0, "cannot open the scene file: it " + why));
        return nullptr;
    }
    // Libraries are looked for in the folder "templates" beside the scene file: levels/a.json uses
    // levels/templates.
    return parse(path.string(), *text, errors, path.parent_path() / "templates");
}

// Checks only the top level, for scene files and libraries alike; what stands inside objects and
// templates is judged when it is built. The first problem ends the check with null.
std::shared_ptr<SceneFile> SceneFile::parseShape(std::string fileName, std::string_view text,
                                                 std::vector<LoadError>& errors, bool isLibrary) {
    JsonParseResult parsed = parseJson(text);
    if (!parsed.ok) {
        errors.push_back(LoadError::inFile(fileName, parsed.errorLine, parsed.error));
        return nullptr;
    }
    auto file = std::make_shared<SceneFile>();
    file->m_fileName = std::move(fileName);
    // The root is moved to its final place before m_objects and m_templates are pointed into it.
    // Replacing m_root later would leave both dangling.
    file->m_root = std::move(parsed.root);
    const JsonNode& root = file->m_root;
    auto fail = [&](const JsonNode& at, std::string message) {
        errors.push_back(LoadError::inFile(file->m_fileName, at.line, std::move(message)));
        return nullptr;
    };
    if (!root.isObject())
        return fail(root, isLibrary ? "a template library is an object with \"templates\""
                                    : "a scene file is an object with \"objects\" and \"templates\"");
    for (const auto& [key, v] : root.members) {
        // A library may not name libraries itself, so libraries are one level deep and cannot
        // include each other in a circle.
        const bool known = key == "templates" || key == "comment" ||
                           (!isLibrary && (key == "objects" || key == "templateLibraries"));
        if (!known)
            return fail(v, "unknown key \"" + key + "\" at the top of a " +
                               (isLibrary ? "template library" : "scene file"));
    }
    // Null for a library, where the key "objects" has been refused above; objects() then stands in
    // with an empty list.
    file->m_objects = root.find("objects");
    if (!isLibrary && (!file->m_objects || !file->m_objects->isArray()))
        return fail(root, "a scene file needs a list \"objects\"");
    file->m_templates = root.find("templates");
    if (file->m_templates && !file->m_templates->isObject())
        return fail(*file->m_templates, "\"templates\" is an object of named object descriptions");
    return file;
}

std::shared_ptr<const SceneFile> SceneFile::parse(std::string fileName, std::string_view text,
                                                  std::vector<LoadError>& errors,
                                                  const std::filesystem::path& libraryDir) {
    std::shared_ptr<SceneFile> file = parseShape(std::move(fileName), text, errors, false);
    if (!file) return nullptr;
    const JsonNode* libraries = file->m_root.find("templateLibraries");
    if (!libraries) return file;
    auto fail = [&](const JsonNode& at, std::string message) {
        errors.push_back(LoadError::inFile(file->m_fileName, at.line, std::move(message)));
        return nullptr;
    };
    if (!libraries->isArray()) return fail(*libraries, "\"templateLibraries\" is a list of library names");
    // Problems with single libraries clear this flag and the loop goes on, so one load reports
    // them all. A wrongly typed entry ends the load at once.
    bool ok = true;
    // A library named again is read once and said once, however often it is repeated.
    std::unordered_map<std::string, bool> named; // name -> already reported as repeated
    for (const JsonNode& name : libraries->items) {
        if (!name.isString() || name.string.empty()) return fail(name, "a template library is named by a string");
        // With "lamps" listed three times, the first is read, the second is reported and sets the
        // flag, and the third is passed over in silence.
        if (auto [it, first] = named.emplace(name.string, false); !first) {
            if (!it->second)
                errors.push_back(LoadError::inFile(file->m_fileName, name.line,
                                                   "the template library \"" + name.string +
                                                       "\" is named more than once"));
            it->second = true;
            ok = false;
            continue;
        }
        std::string why;
        const auto path = resolveContentName(libraryDir, name.string, ".templates.json", why);
        // `why` is filled by whichever of the two steps failed, and `path` tells them apart in the
        // message below.
        const auto contents = path ? readTextFile(*path, FileKind::TemplateLibrary, why) : std::nullopt;
        if (!contents) {
            errors.push_back(LoadError::inFile(file->m_fileName, name.line,
                                               path ? "cannot open the template library " + path->string() + ": it " + why
                                                    : "the template library " + why));
            ok = false;
            continue;
        }
        auto library = parseShape(path->string(), *contents, errors, true);
        if (!library) {
            ok = false;
            continue;
        }
        file->m_libraries.push_back(std::move(library));
    }
    // Names are compared only when the whole set of libraries was read.
    if (!ok) return nullptr;
    // One name, one template: a name written twice would make a copy depend on file order.
    std::unordered_map<std::string, TemplateEntry> seen;
    // The scene file's own templates come first, then the libraries in the order named, so the
    // error stands at the later copy and refers to the earlier.
    for (const auto& [name, entry] : file->allTemplates()) {
        const auto [first, isNew] = seen.emplace(name, entry);
        if (isNew) continue;
        errors.push_back(LoadError::inFile(entry.file->fileName(), entry.node->line,
                                           "the template \"" + name + "\" is also written in " +
                                               first->second.file->fileName()));
        ok = false;
    }
    return ok ? file : nullptr;
}

const JsonNode& SceneFile::objects() const {
    // A static empty array lets callers loop over the result without a null test, and the returned
    // reference stays valid.
    static const JsonNode none{JsonNode::Kind::Array};
    return m_objects ? *m_objects : none;
}

// The entry carries the file that holds the node, so errors inside a library template name the
// library. An empty entry, which tests as false, means no such template.
TemplateEntry SceneFile::findTemplate(std::string_view name) const {
    if (m_templates)
        if (const JsonNode* node = m_templates->find(name)) return {node, this};
    for (const auto& library : m_libraries)
        if (TemplateEntry entry = library->findTemplate(name)) return entry;
    return {};
}

std::vector<std::pair<std::string, TemplateEntry>> SceneFile::allTemplates() const {
    std::vector<std::pair<std::string, TemplateEntry>> out;
    if (m_templates)
        for (const auto& [name, node] : m_templates->members) out.emplace_back(name, TemplateEntry{&node, this});
    for (const auto& library : m_libraries)
        for (auto& entry : library->allTemplates()) out.push_back(std::move(entry));
    return out;
}

// The member order matters: the Builder is made from `file`, `options` and `errors` and keeps hold
// of the last two, so they are declared, and thus initialised, before it. The caller's error list
// must outlive the build.
struct SceneBuild::State {
    State(std::shared_ptr<const SceneFile> f, BuildOptions o, std::vector<LoadError>& e)
        : file(std::move(f)), options(std::move(o)), errors(e), errorsBefore(e.size()),
          ids(std::make_shared<IdDirectory>()), builder(file, options, errors) {
        builder.setSceneIds(ids);
    }
    std::shared_ptr<const SceneFile> file;
    BuildOptions options;
    std::vector<LoadError>& errors;
    // The list may arrive with errors from earlier work; finish() fails only if it has grown since
    // this count.
    std::size_t errorsBefore;
    std::shared_ptr<IdDirectory> ids;
    Builder builder;
    Builder::Scope scope;
    std::size_t next = 0; // the next top-level object to make
};

SceneBuild::SceneBuild(std::shared_ptr<const SceneFile> file, BuildOptions options, std::vector<LoadError>& errors)
    : m(std::make_unique<State>(std::move(file), std::move(options), errors)) {}

// Defined here because the unique_ptr can only delete State where its definition is known.
SceneBuild::~SceneBuild() = default;

bool SceneBuild::done() const { return m->next >= m->file->objects().items.size(); }

void SceneBuild::step() {
    const auto& roots = m->file->objects().items;
    if (m->next >= roots.size()) return;
    m->builder.build(roots[m->next], nullptr, m->scope);
    // Advances even when the object failed, so the stepping always comes to an end.
    ++m->next;
    // The added 1 keeps a share for finish(): with 4 top-level objects the steps report 0.2, 0.4,
    // 0.6 and 0.8.
    if (m->options.progress) m->options.progress(float(m->next) / float(roots.size() + 1));
}

std::optional<BuiltScene> SceneBuild::finish() {
    while (!done()) step();
    // Every template is checked once even if the file places no copy of it.
    std::vector<std::unique_ptr<GameObject>> scratch;
    {
        // A Builder of its own keeps the trial copies apart: their objects, unique values and
        // one-per-world entries do not mix with those of the scene.
        Builder checker(m->file, m->options, m->errors);
        checker.setSceneIds(m->ids);
        for (const auto& [name, entry] : m->file->allTemplates()) {
            Builder::Scope local;
            checker.buildTemplate(entry, nullptr, local);
            // The same order as in a real placement: ids of the copy first, then those of the
            // scene, which are complete because all steps are done. What is left is reported under
            // this template.
            checker.resolve(0, local);
            checker.resolve(0, m->scope);
            checker.reportUnresolved();
        }
        scratch = std::move(checker.objects());
    }
    // References at file level wait until now so that an object can name one written further down.
    m->builder.resolve(0, m->scope);
    m->builder.reportUnresolved();
    m->builder.checkUniqueFields();
    // On failure the objects stay with the Builder and are destroyed with it; no partly built
    // scene is handed out.
    if (m->errors.size() != m->errorsBefore) return std::nullopt;
    // Filled only on success. Template fields share this directory, so from now on their copies
    // can find the scene's objects by id.
    for (const auto& [id, object] : m->scope) m->ids->ids.emplace(id, Ref<GameObject>(*object));
    BuiltScene built;
    // Moves the objects out of the Builder, so a build can be finished only once.
    built.objects = std::move(m->builder.objects());
    built.ids = m->ids;
    built.onePerWorld = std::move(m->builder.onePerWorld());
    return built;
}

// Must run before the built objects join the world, or a component would be found as its own
// rival.
void checkOnePerWorld(const BuiltScene& scene, const World& world, std::vector<LoadError>& errors) {
    for (const auto& [component, where] : scene.onePerWorld)
        for (const auto& object : world.objects()) {
            // An object about to be destroyed does not count, so its component can be succeeded by
            // the new one.
            if (object->destroyPending()) continue;
            const Component* other = nullptr;
            for (const auto& c : object->components())
                if (c->classInfo() == component->classInfo()) other = c.get();
            if (!other) continue;
            LoadError e = where;
            e.message = "a second " + where.component + ": object \"" + object->path() + "\" of scene \"" +
                        (object->scene() ? object->scene()->name() : std::string()) + "\" has one already";
            errors.push_back(std::move(e));
            // One error per component is enough, however many objects in the world have the class.
            break;
        }
}

std::optional<BuiltScene> buildScene(const std::shared_ptr<const SceneFile>& file, const BuildOptions& options,
                                     std::vector<LoadError>& errors) {
    return SceneBuild(file, options, errors).finish();
}

std::vector<std::unique_ptr<GameObject>> ObjectTemplate::build(std::vector<LoadError>& errors) const {
    // An unset or unknown template is raised at once, while problems in the template's data go to
    // `errors` for the caller to judge.
    if (!m_file) throwSceneDataError("unset object template");
    const TemplateEntry entry = m_file->findTemplate(m_name);
    if (!entry) throwSceneDataError("no template named \"" + m_name + "\"");
    // Declared before the Builder, which keeps a reference to it.
    BuildOptions options;
    options.assets = m_assets;
    Builder builder(m_file, options, errors);
    builder.setSceneIds(m_ids);
    Builder::Scope local;
    builder.buildTemplate(entry, nullptr, local);
    builder.resolve(0, local);
    // What remains names objects of the scene, some of which may have been removed since.
    for (auto& d : builder.ctx().deferred) {
        auto it = m_ids->ids.find(d.id);
        // An id that is gone, or whose object no longer exists, leaves the field unbound without
        // an error. A scene load differs: there reportUnresolved() makes it a failure.
        if (it != m_ids->ids.end() && it->second) builder.bindDeferred(d, *it->second);
    }
    return std::move(builder.objects());
}

namespace {

class TemplateCodec final : public FieldCodec {
public:
    std::string expected() const override { return "a template {\"template\": \"Name\"}"; }
    void read(const JsonNode& value, void* field, ReadContext& ctx) const override {
        auto* out = static_cast<ObjectTemplate*>(field);
        if (value.isNull()) {
            *out = ObjectTemplate();
            return;
        }
        // Exactly one key is accepted, so {"template": "Lamp", "name": "x"} is refused instead of
        // dropping the name silently.
        const JsonNode* name = value.isObject() && value.members.size() == 1 ? value.find("template") : nullptr;
        if (!name || !name->isString()) return ctx.expected(value, *this);
        // The name is checked at load, which reports a misspelt one with its line rather than at
        // the first copy. Only the name is kept and nothing is built here, so a template may even
        // have a field that names itself.
        if (!ctx.sceneFile || !ctx.sceneFile->findTemplate(name->string))
            return ctx.error(value, "no template named \"" + name->string + "\" in this file or its libraries");
        *out = ObjectTemplate(ctx.sceneFile, name->string, ctx.sceneIds, ctx.assets);
    }
};

} // namespace

std::shared_ptr<const FieldCodec> FieldTraits<ObjectTemplate, void>::codec() {
    static auto c = std::make_shared<TemplateCodec>();
    return c;
}

GameObject& instantiate(const ObjectTemplate& object, Vec3 position, Quat rotation) {
    std::vector<LoadError> errors;
    std::vector<std::unique_ptr<GameObject>> objects = object.build(errors);
    // A copy with errors is given up as a whole: the vector still owns the objects and releases
    // them when the exception leaves.
    if (!errors.empty() || objects.empty()) throwSceneDataError("cannot copy template: " + joinErrors(errors));
    // Stays valid after the vector is moved below, because the objects are held by pointer.
    GameObject& root = *objects.front();
    root.setName(root.name() + "(Clone)");
    // Name and placement are set before the objects join the world, so they enter it in their
    // final place.
    root.transform().setPositionAndRotation(position, rotation);
    World& world = World::current();
    Scene* scene = world.activeScene();
    // Tested while the objects are still owned here; attach() takes them over.
    if (!scene) throwSceneDataError("no scene to place a copy of \"" + object.name() + "\" in");
    world.attach(std::move(objects), *scene);
    return root;
}

} // namespace engine
