// Scene files: what a good file makes, and the precise error for each kind of bad one.
#include <gtest/gtest.h>

#include "platform/core/world.h"
#include "platform/scene/component_class.h"
#include "platform/scene/scene_file.h"
#include "tests/support/test_world.h"

using namespace engine;

namespace {

// A plain struct nested in a component's field. It lists its fields through a FieldList, and an
// error inside it is reported with a dotted path, such as "settings.speed".
struct Settings {
    float speed = 1;
    bool loud = false;
    static void describe(FieldList<Settings>& f) { f.field("speed", &Settings::speed).field("loud", &Settings::loud); }
};

// The test component with a field of each kind these tests read: numbers, text, flag, vector,
// colour, references, a list of references, a nested struct and a template. The defaults differ
// from the values in kGood, so a field that was never read shows up as a failed comparison.
struct Hinge : Component {
    int id = -1;
    float angle = 0;
    std::string label;
    bool open = false;
    Vec3 axis{0, 1, 0};
    Color tint;
    // `target` takes any object, while `partner` takes an object's id and binds to the Hinge on
    // it. An object without a Hinge is refused for `partner`.
    Ref<GameObject> target;
    Ref<Hinge> partner;
    std::vector<Ref<GameObject>> extras;
    Settings settings;
    // Written as {"template": "Crate"}. It holds a template to copy at run time with instantiate;
    // loading the field places no object in the scene.
    ObjectTemplate spawn;

    // The strings are the keys a file may use, and a key that is not listed is an error, not
    // ignored. A new member has to be added here before a scene can set it.
    static void describe(ClassBuilder<Hinge>& c) {
        c.field("id", &Hinge::id)
            .field("angle", &Hinge::angle)
            .field("label", &Hinge::label)
            .field("open", &Hinge::open)
            .field("axis", &Hinge::axis)
            .field("tint", &Hinge::tint)
            .field("target", &Hinge::target)
            .field("partner", &Hinge::partner)
            .field("extras", &Hinge::extras)
            .field("settings", &Hinge::settings)
            .field("spawn", &Hinge::spawn);
    }
};
LAB_COMPONENT(Hinge);

// Has no fields and no limit on how many an object carries; one object below holds two. It serves
// as the component Knob's `keeper` asks for.
struct Marker : Component {};
LAB_COMPONENT(Marker);

// One per object; its `keeper` must name an object with a Marker; no two share a number.
struct Knob : Component {
    Ref<GameObject> keeper;
    int number = 0;
    // Three separate rules, each with its own error: single() refuses a second Knob on the same
    // object, objectWith<Marker>() narrows a reference that could otherwise name any object, and
    // uniqueInScene compares `number` across all the objects of the scene.
    static void describe(ClassBuilder<Knob>& c) {
        c.single()
            .field("keeper", &Knob::keeper, objectWith<Marker>())
            .field("number", &Knob::number, within(0, 14), uniqueInScene);
    }
};
LAB_COMPONENT(Knob);

// One in the world.
struct Hero : Component {
    // The rule is enforced in two places: building refuses two in one file, and checkOnePerWorld
    // compares a built scene with what the world already holds.
    static void describe(ClassBuilder<Hero>& c) { c.onePerWorld(); }
};
LAB_COMPONENT(Hero);

// Parses and builds in one go, adding the errors of both steps to the caller's list; nothing is
// returned if either step fails. `foreign` maps an id to the name of another scene that has it, or
// to an empty string, and may be left out.
std::optional<BuiltScene> build(const std::string& text, std::vector<LoadError>& errors,
                                std::function<std::string(const std::string&)> foreign = {}) {
    auto file = SceneFile::parse("test.scene.json", text, errors);
    if (!file) return std::nullopt;
    BuildOptions options;
    options.sceneOfForeignId = std::move(foreign);
    return buildScene(file, options, errors);
}

// The list is flat, children included, so a Panel or a Lid can be found without walking the tree.
// With several of one name the first wins, and an unknown name gives null, which most callers here
// dereference at once.
GameObject* named(BuiltScene& scene, const std::string& name) {
    for (auto& o : scene.objects)
        if (o->name() == name) return o.get();
    return nullptr;
}

// Shared by three tests, so a change here touches all their counts and names. Door A refers to
// "@b" before that object is written, so order in the file must not matter to references. In
// "set", "Hinge" means the component on the placed object itself and "Lid:Marker" the Marker on
// its child Lid. The second crate gives no name and keeps the template's, "Crate".
const char* kGood = R"({
  "objects": [
    { "id": "a", "name": "Door A", "tag": "Door", "layer": 3, "position": [1, 2, 3], "rotation": [0, 90, 0],
      "components": [
        { "type": "Hinge", "id": 7, "angle": 45, "label": "A key.", "open": true, "axis": [1, 0, 0],
          "tint": [0.5, 0.25, 1], "target": "@b", "partner": "@b", "extras": ["@a", "@b"],
          "settings": { "speed": 2.5, "loud": true }, "spawn": { "template": "Crate" } }
      ],
      "children": [ { "name": "Panel", "active": false } ] },
    { "id": "b", "name": "Door B", "components": [ { "type": "Hinge", "enabled": false } ] },
    { "template": "Crate", "id": "c1", "name": "Crate 1", "position": [5, 0, 0],
      "set": { "Hinge": { "id": 11, "target": "@a" }, "Lid:Marker": {} } },
    { "template": "Crate", "id": "c2" }
  ],
  "templates": {
    "Crate": { "name": "Crate", "components": [ { "type": "Hinge", "id": 10, "partner": "@lidHinge" } ],
               "children": [ { "id": "lidHinge", "name": "Lid", "components": [ { "type": "Hinge" }, { "type": "Marker" } ] } ] }
  }
})";

TEST(SceneFileTest, AGoodFileMakesEveryObjectWithItsFields) {
    std::vector<LoadError> errors;
    auto built = build(kGood, errors);
    ASSERT_TRUE(built) << joinErrors(errors);
    ASSERT_EQ(built->objects.size(), 7u); // Door A, Panel, Door B, two crates with a lid each

    GameObject& a = *named(*built, "Door A");
    EXPECT_EQ(a.tag(), "Door");
    EXPECT_EQ(a.layer(), 3);
    EXPECT_EQ(a.transform().position(), Vec3(1, 2, 3));
    // Rotations are written in degrees: 90 about the y axis turns forward onto kRight. Comparing x
    // alone is enough, because a unit vector with x at 1 has no room for y or z. The tolerance
    // absorbs rounding in the trigonometry.
    EXPECT_NEAR((a.transform().forward() - kRight).x, 0, 1e-5);
    EXPECT_FALSE(a.transform().find("Panel")->gameObject().activeSelf());

    const Hinge& h = a.getComponent<Hinge>();
    GameObject& b = *named(*built, "Door B");
    EXPECT_EQ(h.id, 7);
    EXPECT_EQ(h.angle, 45);
    EXPECT_EQ(h.label, "A key.");
    EXPECT_TRUE(h.open);
    EXPECT_EQ(h.axis, Vec3(1, 0, 0));
    // The file gives three numbers, so alpha is filled in as 1.
    EXPECT_EQ(h.tint, (Color{0.5f, 0.25f, 1, 1}));
    // References are compared by address: they must lead to the very objects of this scene, not to
    // equal copies.
    EXPECT_EQ(h.target.get(), &b);
    EXPECT_EQ(h.partner.get(), &b.getComponent<Hinge>());
    ASSERT_EQ(h.extras.size(), 2u);
    EXPECT_EQ(h.extras[0].get(), &a);
    // 2.5, like the tint's 0.5 and 0.25, is exact in binary, so comparing without a tolerance is
    // sound.
    EXPECT_EQ(h.settings.speed, 2.5f);
    EXPECT_TRUE(h.settings.loud);
    EXPECT_TRUE(h.spawn.isSet());
    // "enabled" sits beside the fields in the file but belongs to the component itself; Hinge does
    // not describe it.
    EXPECT_FALSE(b.getComponent<Hinge>().enabled());
}

TEST(SceneFileTest, TemplateCopiesHaveTheirOwnIdsAndOverrides) {
    std::vector<LoadError> errors;
    auto built = build(kGood, errors);
    ASSERT_TRUE(built) << joinErrors(errors);
    GameObject& c1 = *named(*built, "Crate 1");
    // This is the placement with id "c2". The other crate was renamed "Crate 1", so the name
    // "Crate" is unique among the built objects.
    GameObject& c2 = *named(*built, "Crate");
    const Hinge& h1 = c1.getComponent<Hinge>();
    const Hinge& h2 = c2.getComponent<Hinge>();
    EXPECT_EQ(h1.id, 11) << "overridden";
    EXPECT_EQ(h2.id, 10) << "the template's value";
    // The override's "@a" is looked up among the scene's ids, while the template's own "@lidHinge"
    // is looked up inside the copy, as the next checks show.
    EXPECT_EQ(h1.target.get(), named(*built, "Door A"));
    // Both crates come from one template with one "lidHinge" id. Were that id shared between the
    // copies, both partners would lead to the same lid.
    EXPECT_EQ(h1.partner.get(), &c1.transform().find("Lid")->gameObject().getComponent<Hinge>());
    EXPECT_EQ(h2.partner.get(), &c2.transform().find("Lid")->gameObject().getComponent<Hinge>());
    EXPECT_EQ(c1.transform().position(), Vec3(5, 0, 0));
    // A placement's id leads to the top object of its copy.
    EXPECT_EQ(built->ids->ids.at("c1").get(), &c1);
}

TEST(SceneFileTest, RuntimeCopiesAreNamedCloneAndKeepTheirInnerReferences) {
    std::vector<LoadError> errors;
    auto built = build(kGood, errors);
    ASSERT_TRUE(built) << joinErrors(errors);
    // Taken before attach, which moves the objects out of `built`; after that, named() could no
    // longer find Door A there.
    ObjectTemplate crate = named(*built, "Door A")->getComponent<Hinge>().spawn;
    World world;
    Scene& scene = world.createScene("Test", 0);
    world.attach(std::move(built->objects), scene);
    GameObject& copy = instantiate(crate, {0, 0, 9}, Quat(1, 0, 0, 0));
    EXPECT_EQ(copy.name(), "Crate(Clone)");
    EXPECT_EQ(copy.transform().position(), Vec3(0, 0, 9));
    // The inner reference is bound afresh for a runtime copy too, to the Lid that was created with
    // it.
    EXPECT_EQ(copy.getComponent<Hinge>().partner.get(),
              &copy.transform().find("Lid")->gameObject().getComponent<Hinge>());
    // The copy has joined the world and can be found under its new name.
    EXPECT_EQ(world.findByName("Crate(Clone)"), &copy);
}

TEST(SceneFileTest, ASingleComponentAndAReferenceOfTheRightKindLoad) {
    std::vector<LoadError> errors;
    // Two "m" ids stand here on purpose: one on a scene object, one on a child inside the template
    // Box. They do not clash, because a template's ids are its own, and "@m" in the scene means
    // the scene's M. M has two Markers, so the reference needs at least one, not exactly one.
    auto built = build("{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"Knob\", \"keeper\": \"@m\"}]},"
                       " {\"id\": \"m\", \"name\": \"M\", \"components\": [{\"type\": \"Marker\"}, {\"type\": \"Marker\"}]},"
                       " {\"template\": \"Box\", \"children\": [{\"id\": \"inner\", \"name\": \"Inner\"}]}],"
                       " \"templates\": {\"Box\": {\"name\": \"Box\", \"children\": [{\"id\": \"m\", \"name\": \"OwnM\"}]}}}",
                       errors);
    ASSERT_TRUE(built) << joinErrors(errors);
    EXPECT_EQ(named(*built, "A")->getComponent<Knob>().keeper.get(), named(*built, "M"));
    // "inner" is written under the placement, not in the template, so it counts among the scene's
    // ids and must be unique there.
    EXPECT_EQ(built->ids->ids.at("inner").get(), named(*built, "Inner")) << "an added child's id is the file's too";
}

TEST(SceneFileTest, AOnePerWorldClassIsRefusedWhenTheWorldHoldsOneAlready) {
    std::vector<LoadError> errors;
    auto built = build("{\"objects\": [{\"name\": \"Other\"},\n {\"name\": \"Twin\", \"components\": [{\"type\": "
                       "\"Hero\"}]}]}",
                       errors);
    ASSERT_TRUE(built) << joinErrors(errors);
    World world;
    Scene& boot = world.createScene("Boot", 0);
    // The built scene is compared without being attached, so a refusal leaves the world as it was.
    checkOnePerWorld(*built, world, errors);
    EXPECT_TRUE(errors.empty()) << "none in the world yet";
    // An object that happens to be named "Hero" now carries the component Hero; the name plays no
    // part in the rule.
    world.createObject("Hero", &boot).addComponent<Hero>();
    checkOnePerWorld(*built, world, errors);
    ASSERT_EQ(errors.size(), 1u);
    // The error points at the newcomer's file and line, and names the holder by object and scene,
    // since a holder made in code has no line to give.
    EXPECT_EQ(errors[0].text(),
              "test.scene.json:2: object \"Twin\" component \"Hero\": a second Hero: object \"Hero\" of scene \"Boot\" "
              "has one already");
}

// One faulty scene and its error. `what` also becomes the test's name, so it must stay unique
// among the cases.
struct BadCase {
    const char* what;
    const char* text;
    const char* expected; // the whole error line
};

class MalformedSceneTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(MalformedSceneTest, ReportsThePreciseErrorAndMakesNothing) {
    const BadCase& c = GetParam();
    std::vector<LoadError> errors;
    // The lookup knows a single foreign id, "hub" in scene Boot. For any other id it answers with
    // an empty string, so "@ghost" is reported as missing from this file and not as an object of
    // another scene.
    auto built = build(c.text, errors, [](const std::string& id) { return id == "hub" ? "Boot" : ""; });
    EXPECT_FALSE(built);
    ASSERT_FALSE(errors.empty());
    // The first error must match to the letter. Others may follow it, and they are printed if the
    // comparison fails.
    EXPECT_EQ(errors[0].text(), c.expected) << joinErrors(errors);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MalformedSceneTest,
    ::testing::Values(
        BadCase{"syntax", "{\n \"objects\": [\n  { \"name\": \"A\" \n ]\n}",
                "test.scene.json:4: syntax error while parsing object - unexpected ']'; expected '}'"},
        BadCase{"unknown component", "{\"objects\": [\n {\"name\": \"A\", \"components\": [\n  {\"type\": \"Nope\"}]}]}",
                "test.scene.json:3: object \"A\": unknown component \"Nope\""},
        BadCase{"unknown field", "{\"objects\": [{\"name\": \"A\", \"components\": [\n {\"type\": \"Hinge\", \"idd\": 1}]}]}",
                "test.scene.json:2: object \"A\" component \"Hinge\" field \"idd\": unknown field"},
        BadCase{"wrong type", "{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"Hinge\",\n \"id\": \"3\"}]}]}",
                "test.scene.json:2: object \"A\" component \"Hinge\" field \"id\": expected a whole number, got the "
                "string \"3\""},
        BadCase{"fraction for an int", "{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"Hinge\", \"id\": 2.5}]}]}",
                "test.scene.json:1: object \"A\" component \"Hinge\" field \"id\": expected a whole number, got the "
                "number 2.5"},
        BadCase{"dangling reference",
                "{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"Hinge\",\n\n \"target\": \"@ghost\"}]}]}",
                "test.scene.json:3: object \"A\" component \"Hinge\" field \"target\": no object with id \"ghost\" in "
                "this file"},
        BadCase{"reference to another scene",
                "{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"Hinge\", \"target\": \"@hub\"}]}]}",
                "test.scene.json:1: object \"A\" component \"Hinge\" field \"target\": \"@hub\" is an object of scene "
                "\"Boot\"; scene data can refer only to objects of its own scene"},
        BadCase{"reference to an object without the component",
                "{\"objects\": [{\"id\": \"x\", \"name\": \"A\", \"components\": [{\"type\": \"Hinge\", \"partner\": "
                "\"@y\"}]},\n {\"id\": \"y\", \"name\": \"Bare\"}]}",
                "test.scene.json:1: object \"A\" (id \"x\") component \"Hinge\" field \"partner\": expected a reference "
                "to an object with the right component: object \"Bare\" has no Hinge component"},
        BadCase{"duplicate id", "{\"objects\": [{\"id\": \"d\", \"name\": \"A\"},\n {\"id\": \"d\", \"name\": \"B\"}]}",
                "test.scene.json:2: object \"B\" (id \"d\"): the id \"d\" is used by two objects"},
        BadCase{"reference that is not a reference",
                "{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"Hinge\", \"target\": 5}]}]}",
                "test.scene.json:1: object \"A\" component \"Hinge\" field \"target\": expected a reference (\"@id\") "
                "to an object, got the number 5"},
        BadCase{"colour out of range",
                "{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"Hinge\", \"tint\": [2, 0, 0]}]}]}",
                "test.scene.json:1: object \"A\" component \"Hinge\" field \"tint\": expected a colour [r, g, b] or "
                "[r, g, b, a], each 0..1, got a list"},
        BadCase{"unknown template", "{\"objects\": [{\"template\": \"Ghost\"}]}",
                "test.scene.json:1: no template named \"Ghost\" in this file or its libraries"},
        BadCase{"template that contains itself",
                "{\"objects\": [], \"templates\": {\"Loop\": {\"name\": \"L\", \"children\": [{\"template\": "
                "\"Loop\"}]}}}",
                "test.scene.json:1: object \"L\": the template \"Loop\" contains itself"},
        BadCase{"unknown key", "{\"objects\": [{\"name\": \"A\", \"colour\": 1}]}",
                "test.scene.json:1: object \"A\": unknown key \"colour\""},
        BadCase{"bad struct field",
                "{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"Hinge\", \"settings\": {\"speed\": "
                "true}}]}]}",
                "test.scene.json:1: object \"A\" component \"Hinge\" field \"settings.speed\": expected a number, got "
                "true"},
        BadCase{"scene id reused under a placement",
                "{\"objects\": [{\"id\": \"Spawn00\", \"name\": \"Spawn00\"},\n {\"template\": \"Box\", \"children\": [\n"
                " {\"id\": \"Spawn00\", \"name\": \"Spawn00\"}]}], \"templates\": {\"Box\": {\"name\": \"Box\"}}}",
                "test.scene.json:3: object \"Spawn00\": the id \"Spawn00\" is used by two objects"},
        BadCase{"placement's child id reused by a later object",
                "{\"objects\": [{\"template\": \"Box\", \"children\": [{\"id\": \"s\", \"name\": \"S\"}]},\n"
                " {\"template\": \"Box\", \"children\": [{\"name\": \"Inner\", \"children\": [\n {\"id\": \"s\", \"name\": \"T\"}]}]}],"
                " \"templates\": {\"Box\": {\"name\": \"Box\"}}}",
                "test.scene.json:3: object \"T\" (id \"s\"): the id \"s\" is used by two objects"},
        BadCase{"second single component",
                "{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"Knob\"},\n {\"type\": \"Marker\"},\n"
                " {\"type\": \"Knob\"}]}]}",
                "test.scene.json:3: object \"A\" component \"Knob\": a second Knob on one object; it takes one at most"},
        BadCase{"reference to an object of the wrong kind",
                "{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"Knob\",\n \"keeper\": \"@box\"}]},\n"
                " {\"id\": \"box\", \"name\": \"SettingsBox\", \"components\": [{\"type\": \"Hinge\"}]}]}",
                "test.scene.json:2: object \"A\" component \"Knob\" field \"keeper\": expected a reference to an object "
                "with the right component: object \"SettingsBox\" has no Marker component"},
        BadCase{"unique number twice",
                "{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"Knob\", \"number\": 3}]},\n"
                " {\"name\": \"B\", \"components\": [{\"type\": \"Knob\",\n \"number\": 3}]}]}",
                "test.scene.json:3: object \"B\" component \"Knob\" field \"number\": the number 3 is also that of "
                "object \"A\" (test.scene.json:1); no two in a scene share one"},
        BadCase{"unique number twice through a template's own value",
                "{\"objects\": [{\"template\": \"K\", \"name\": \"A\"},\n {\"template\": \"K\", \"name\": \"B\"}],\n"
                " \"templates\": {\"K\": {\"components\": [{\"type\": \"Knob\",\n \"number\": 5}]}}}",
                "test.scene.json:4: object \"GameObject\" component \"Knob\" field \"number\": the number 5 is also "
                "that of object \"GameObject\" (test.scene.json:4); no two in a scene share one"},
        BadCase{"two of a class the world holds one of",
                "{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"Hero\"}]},\n"
                " {\"name\": \"B\", \"components\": [{\"type\": \"Hero\"}]}]}",
                "test.scene.json:2: object \"B\" component \"Hero\": a second Hero in the scene (the first is on object "
                "\"A\", test.scene.json:1); there is one at most"},
        BadCase{"no objects list", "{\"templates\": {}}", "test.scene.json:1: a scene file needs a list \"objects\""}),
    [](const ::testing::TestParamInfo<BadCase>& param) {
        // Test names may hold just letters, digits and underscores, so "no objects list" becomes
        // "no_objects_list". Two texts that differ in punctuation alone would end up with the same
        // name, which gtest refuses.
        std::string name = param.param.what;
        // The cast matters: isalnum is undefined for a negative char, which any non-ASCII byte can
        // be.
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST(SceneFileTest, EveryProblemOfAFileIsReported) {
    std::vector<LoadError> errors;
    auto built = build("{\"objects\": [\n{\"components\": [{\"type\": \"Nope\"}]},\n{\"components\": [{\"type\": "
                       "\"Hinge\", \"id\": true}]}]}",
                       errors);
    EXPECT_FALSE(built);
    ASSERT_EQ(errors.size(), 2u) << joinErrors(errors);
    EXPECT_EQ(errors[0].line, 2);
    EXPECT_EQ(errors[1].line, 3);
}

// Like build(), but reads a scene from disk, so that the template libraries it names are opened as
// real files. There is no lookup for ids of other scenes here.
std::optional<BuiltScene> buildFixture(const std::string& name, std::vector<LoadError>& errors) {
    auto file = SceneFile::read(testing_support::fixturePath("scene/libraries/" + name + ".scene.json"), errors);
    if (!file) return std::nullopt;
    return buildScene(file, BuildOptions{}, errors);
}

TEST(TemplateLibraryTest, AScenePlacesAndSpawnsTemplatesOfItsLibraries) {
    std::vector<LoadError> errors;
    auto built = buildFixture("Good", errors);
    ASSERT_TRUE(built) << joinErrors(errors);
    GameObject& crate = *named(*built, "Crate 1");
    EXPECT_EQ(crate.getComponent<Hinge>().id, 4);
    // A template from a library keeps the same promise as one written in the scene: its inner
    // reference leads to this copy's own Lid.
    EXPECT_EQ(crate.getComponent<Hinge>().partner.get(), &crate.transform().find("Lid")->gameObject().getComponent<Hinge>());
    EXPECT_TRUE(named(*built, "Spawner")->getComponent<Hinge>().spawn.isSet());
}

TEST(TemplateLibraryTest, ProblemsNameTheFileTheyAreWrittenIn) {
    // `file` is where the fault is written, which need not be the scene that was loaded. A wrong
    // value inside a library is reported with the library's name and line; a library that cannot
    // be opened, or whose name leads outside, is reported at the scene's line that names it.
    struct Case {
        const char* scene;
        const char* file;
        int line;
        const char* words;
    } cases[] = {
        {"Broken", "broken.templates.json", 4, "field \"id\": expected a whole number, got the string \"four\""},
        {"Twice", "props.templates.json", 4, "the template \"Crate\" is also written in"},
        {"Missing", "Missing.scene.json", 3, "cannot open the template library"},
        {"Escape", "Escape.scene.json", 3, "\"../../outside\" is not a content file name (a \"..\" segment"},
    };
    for (const Case& c : cases) {
        std::vector<LoadError> errors;
        // It does not matter here whether reading or building fails, since both give an empty
        // result.
        EXPECT_FALSE(buildFixture(c.scene, errors)) << c.scene;
        ASSERT_FALSE(errors.empty()) << c.scene;
        // Errors from disk may carry a path, so the file name is searched for and not compared
        // whole.
        EXPECT_NE(errors[0].file.find(c.file), std::string::npos) << errors[0].text();
        EXPECT_EQ(errors[0].line, c.line) << errors[0].text();
        EXPECT_NE(errors[0].text().find(c.words), std::string::npos) << errors[0].text();
    }
}

} // namespace

namespace {

// A list naming libraries again and again: each is read once and each repeated name is one
// line, not one line per pair of copies.
TEST(TemplateLibraryTest, ALibraryNamedManyTimesIsReadOnceAndSaidOnce) {
    // Passed to parse as the folder to look for libraries in, since a scene given as text has no
    // place on disk of its own.
    const std::filesystem::path dir = testing_support::fixturePath("scene/libraries/templates");
    struct Case {
        const char* name;
        std::vector<std::string> libraries;
        std::size_t errors;
        int firstLine; // of the first repetition
    } cases[] = {
        {"twice", {"props", "props"}, 1, 3},
        {"a thousand times", std::vector<std::string>(1000, "props"), 1, 3},
        {"two libraries each repeated", {"props", "broken", "props", "broken", "props"}, 2, 4},
    };
    for (const Case& c : cases) {
        std::string text = "{\"templateLibraries\": [\n";
        // The separator with its line break goes before every name but the first, which gives each
        // name a line of its own and leaves no trailing comma.
        for (std::size_t i = 0; i < c.libraries.size(); ++i) text += (i ? ",\n\"" : "\"") + c.libraries[i] + "\"";
        text += "],\n\"objects\": []}";
        std::vector<LoadError> errors;
        EXPECT_FALSE(SceneFile::parse("many.scene.json", text, errors, dir)) << c.name;
        // The count follows the distinct names that repeat, not the copies: a thousand "props"
        // give 1 error, and three "props" with two "broken" give 2.
        ASSERT_EQ(errors.size(), c.errors) << c.name << ": " << joinErrors(errors);
        for (const LoadError& e : errors) {
            // The fault lies in the list, so the error names the scene that holds it and not the
            // library that was repeated.
            EXPECT_EQ(e.file, "many.scene.json") << c.name;
            EXPECT_NE(e.text().find("is named more than once"), std::string::npos) << e.text();
        }
        EXPECT_EQ(errors[0].line, c.firstLine) << c.name;
    }
}

} // namespace
