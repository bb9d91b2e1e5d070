// Canvas scaling and anchors: every aspect ratio from 4:3 to 21:9 keeps anchored elements on
// screen at their scaled distance from the edges; children are laid out inside parents.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "platform/core/screen.h"
#include "platform/core/world.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

using namespace engine;

namespace {

// One element of the layout, with position and size in reference pixels. Anchor and pivot are
// fractions with y growing downwards, so {0, 1} is the bottom left corner and a negative y
// position lifts the element away from the bottom edge.
struct Anchored {
    const char* name;
    Vec2 anchor, pivot, position, size;
};

// The corners and edges a phone layout uses: joystick, fire, pause, counters, subtitles.
const Anchored kElements[] = {
    {"BottomLeft", {0, 1}, {0, 1}, {60, -60}, {360, 360}},
    {"BottomRight", {1, 1}, {1, 1}, {-40, -40}, {200, 200}},
    {"TopRight", {1, 0}, {1, 0}, {-40, 40}, {160, 160}},
    {"TopLeft", {0, 0}, {0, 0}, {40, 40}, {300, 80}},
    {"BottomCentre", {0.5f, 1}, {0.5f, 1}, {0, -120}, {1200, 100}},
};

struct Screen {
    const char* ratio;
    int width, height;
};

// The parameters are a screen shape and the canvas's match value.
class CanvasScaling : public ::testing::TestWithParam<std::tuple<Screen, float>> {};

TEST_P(CanvasScaling, AnchoredElementsStayOnScreenAtTheirScaledOffsets) {
    const auto [s, match] = GetParam();
    // The screen is global and has to be set before the frame that lays the canvas out.
    setScreen({s.width, s.height, 1});
    World world;
    auto& ui = world.addSystem<UiSystem>(nullptr);
    GameObject& root = world.createObject("Canvas");
    Canvas& canvas = root.addComponent<Canvas>();
    canvas.setMatch(match);
    std::vector<GameObject*> objects;
    for (const Anchored& a : kElements) {
        GameObject& o = world.createObject(a.name);
        o.transform().setParent(&root.transform());
        auto& rt = o.addComponent<RectTransform>();
        rt.setAnchor(a.anchor);
        rt.setPivot(a.pivot);
        rt.setPosition(a.position);
        rt.setSize(a.size);
        objects.push_back(&o);
    }
    world.runFrame(1.0f / 60);
    // The scale comes from the canvas itself, so this test checks only that the layout applies it;
    // the number is checked in ScaleBlendsWidthAndHeightInLogSpace.
    const float scale = canvas.scaleFor({float(s.width), float(s.height)});
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const Anchored& a = kElements[i];
        const Rect r = *ui.rectOf(*objects[i]);
        SCOPED_TRACE(std::string(s.ratio) + " " + a.name);
        EXPECT_GE(r.min.x, 0);
        EXPECT_GE(r.min.y, 0);
        EXPECT_LE(r.max.x, float(s.width));
        EXPECT_LE(r.max.y, float(s.height));
        EXPECT_NEAR(r.size().x, a.size.x * scale, 1e-3f);
        // The pivot sits at the anchor plus the scaled offset.
        const Vec2 pivotOnScreen = r.min + a.pivot * r.size();
        // At a scale of 2/3 on 1280 x 720, BottomLeft's pivot is expected at x = 0 + 60 * 2/3 = 40
        // and y = 720 - 60 * 2/3 = 680.
        const Vec2 expected = a.anchor * Vec2(float(s.width), float(s.height)) + a.position * scale;
        EXPECT_NEAR(pivotOnScreen.x, expected.x, 1e-3f);
        EXPECT_NEAR(pivotOnScreen.y, expected.y, 1e-3f);
    }
    // Puts the default screen back, or this case's size would carry over to later tests in the
    // same process.
    setScreen({});
}

// Combine pairs each of the four screens with both match values, which makes eight cases.
INSTANTIATE_TEST_SUITE_P(Ratios, CanvasScaling,
                         ::testing::Combine(::testing::Values(Screen{"4:3", 1024, 768}, Screen{"16:9", 1280, 720},
                                                              Screen{"19.5:9", 2340, 1080}, Screen{"21:9", 2520, 1080}),
                                            ::testing::Values(0.5f, 1.0f)));

// The scale is (width / 1920)^(1 - match) * (height / 1080)^match: match 0 follows the width
// alone, match 1 the height alone. The canvas needs no world or object for this, as the screen
// size is passed in.
TEST(Canvas, ScaleBlendsWidthAndHeightInLogSpace) {
    Canvas c;
    c.setReferenceResolution({1920, 1080});
    struct Case {
        float match;
        Vec2 screen;
        float scale;
    };
    // The wide screen tells the two ends apart: 2520 / 1920 = 1.3125 by width, 1080 / 1080 = 1 by
    // height. The last case tells a log blend from a plain average, which would give (0.5333 +
    // 0.7111) / 2 = 0.6222, well outside the tolerance.
    const Case cases[] = {
        {1, {1280, 720}, 2.0f / 3}, {0, {1280, 720}, 2.0f / 3}, {1, {2520, 1080}, 1},
        {0, {2520, 1080}, 1.3125f}, {0.5f, {1024, 768}, 0.6158403f}, // sqrt(1024/1920 * 768/1080)
    };
    for (const Case& k : cases) {
        c.setMatch(k.match);
        EXPECT_NEAR(c.scaleFor(k.screen), k.scale, 1e-4f) << k.match << " " << k.screen.x;
    }
}

TEST(Canvas, ChildrenAreLaidOutInsideTheirParents) {
    setScreen({1920, 1080, 1});
    World world;
    auto& ui = world.addSystem<UiSystem>(nullptr);
    GameObject& root = world.createObject("Canvas");
    root.addComponent<Canvas>();
    GameObject& panel = world.createObject("Panel");
    panel.transform().setParent(&root.transform());
    auto& p = panel.addComponent<RectTransform>();
    p.setSize({800, 600}); // centred
    GameObject& inset = world.createObject("Inset");
    inset.transform().setParent(&panel.transform());
    auto& i = inset.addComponent<RectTransform>();
    i.setAnchorMin({0, 0});
    i.setAnchorMax({1, 1});
    // With the anchors apart, the size is added to the parent's instead of standing alone: 800 -
    // 40 = 760 wide and 600 - 40 = 560 high.
    i.setSize({-40, -40}); // stretched, 20 px in from each side
    GameObject& bare = world.createObject("NoRect");
    bare.transform().setParent(&panel.transform());
    world.runFrame(1.0f / 60);
    // Centred on the screen: (1920 - 800) / 2 = 560 and (1080 - 600) / 2 = 240 give the near
    // corner, and adding the size gives 1360 and 840.
    EXPECT_EQ(*ui.rectOf(panel), (Rect{{560, 240}, {1360, 840}}));
    EXPECT_EQ(*ui.rectOf(inset), (Rect{{580, 260}, {1340, 820}}));
    EXPECT_EQ(*ui.rectOf(bare), *ui.rectOf(panel)) << "an element without a rect fills its parent";
    setScreen({});
}

TEST(Canvas, SortingOrderThenFirstAppearanceDecideWhichCanvasIsOnTop) {
    setScreen({100, 100, 1});
    World world;
    auto& ui = world.addSystem<UiSystem>(nullptr);
    // The red value serves as the canvas's label in the draw list. The image sits on the canvas
    // object itself, so each canvas contributes one quad.
    auto canvas = [&](const char* name, float red, int order) -> GameObject& {
        GameObject& o = world.createObject(name);
        o.addComponent<Canvas>().setSortingOrder(order);
        o.addComponent<Image>().setColor({red, 0, 0, 1});
        return o;
    };
    canvas("Overlay", 0.1f, 10);
    GameObject& hud = canvas("Hud", 0.2f, 0);
    canvas("Title", 0.3f, 0);
    // Hidden and shown again, the HUD keeps its place before the title.
    hud.setActive(false);
    hud.setActive(true);
    world.runFrame(1.0f / 60);
    std::vector<float> order;
    // Quads are listed in the order they are drawn, so the last one is on top.
    for (const Quad2D& q : ui.drawList().quads) order.push_back(q.color.r);
    // Overlay was made first but its order of 10 puts it last; Hud and Title tie at 0 and keep the
    // order in which they were made.
    EXPECT_EQ(order, (std::vector<float>{0.2f, 0.3f, 0.1f}));
    setScreen({});
}

} // namespace

// Widgets found by name follow the objects as they are renamed, shown and hidden, and the same
// name answers with the last one laid out (the one drawn on top).
TEST(WidgetByName, FollowsRenamesActivationAndOrder) {
    setScreen({1280, 720, 1});
    World world;
    auto& ui = world.addSystem<UiSystem>(nullptr);
    GameObject& root = world.createObject("Canvas");
    Canvas& canvas = root.addComponent<Canvas>();
    // Anchor and pivot at the top left make position the widget's near corner, so a 100 wide
    // widget at x = 400 has its centre at 450.
    auto widget = [&](const char* name, Vec2 position) -> GameObject& {
        GameObject& o = world.createObject(name);
        o.transform().setParent(&root.transform());
        auto& rt = o.addComponent<RectTransform>();
        rt.setAnchor({0, 0});
        rt.setPivot({0, 0});
        rt.setPosition(position);
        rt.setSize({100, 100});
        return o;
    };
    GameObject& first = widget("Resume", {0, 0});
    GameObject& second = widget("Other", {400, 0});
    world.runFrame(1.0f / 60);
    const float scale = canvas.scaleFor({1280, 720});
    struct Case {
        const char* what;
        std::function<void()> change;
        const char* name;
        std::optional<float> x; // the centre found, in reference pixels; none: not found
    };
    // The cases run in this order on the same two widgets, and each starts from what the previous
    // one left: the last two need both to be named Resume. A row moved or inserted changes what
    // the later rows should find.
    const Case cases[] = {
        {"as made", [] {}, "Resume", 50.0f},
        {"no such name", [] {}, "Nowhere", std::nullopt},
        {"renamed away", [&] { first.setName("Closed"); }, "Resume", std::nullopt},
        {"renamed to it", [&] { second.setName("Resume"); }, "Resume", 450.0f},
        {"hidden", [&] { second.setActive(false); }, "Resume", std::nullopt},
        {"shown again, two of the name", [&] { second.setActive(true); first.setName("Resume"); }, "Resume", 450.0f},
        {"the later one hidden", [&] { second.setActive(false); }, "Resume", 50.0f},
    };
    for (const Case& c : cases) {
        c.change();
        // No frame runs between the change and the lookup, so the answer has to reflect the change
        // at once.
        const std::optional<Vec2> centre = ui.widgetCentre(c.name);
        // ASSERT, since the lines below dereference both optionals and the later cases build on
        // this one.
        ASSERT_EQ(centre.has_value(), c.x.has_value()) << c.what;
        if (c.x) {
            EXPECT_NEAR(centre->x, *c.x * scale, 0.5f) << c.what;
        }
    }
}
