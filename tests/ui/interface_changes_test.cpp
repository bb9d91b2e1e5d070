// The interface lays out and fills its draw list again only when something it is made from
// changed; each kind of change shows in the next frame: text, colour, tint, size and anchors,
// visibility, components, the hierarchy, the canvas's order and scaling, the screen's size.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <ostream>
#include <string>

#include "platform/core/game_object.h"
#include "platform/core/world.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "tests/ui/ui_fixture.h"

using namespace engine;

namespace {

// Turns what is drawn and where an element lies into strings, so that a test can take both before
// a change and compare them after the next frame.
class InterfaceChanges : public testing_support::UiFixture {
public:
    // For the table of changes.
    using UiFixture::centreOf;
    using UiFixture::down;
    using UiFixture::object;
    using UiFixture::world;

protected:
    // The draw list as text: every quad's corners and colour, in order.
    std::string drawn() {
        std::string out;
        char line[160];
        for (const Quad2D& q : ui().drawList().quads) {
            // Positions are compared to a hundredth of a pixel and colours to a thousandth, so a
            // smaller change does not show. Of the image only its presence is recorded: swapping
            // one image for another leaves the line the same.
            std::snprintf(line, sizeof line, "%.2f %.2f %.2f %.2f %.3f %.3f %.3f %.3f %d\n", q.min.x, q.min.y, q.max.x,
                          q.max.y, q.color.r, q.color.g, q.color.b, q.color.a, q.image ? 1 : 0);
            out += line;
        }
        return out;
    }
    std::string placed(const GameObject& o) {
        const auto rect = ui().rectOf(o);
        // An element that is not laid out gets a string of its own, so hiding it or taking it out
        // of the canvas counts as a change of place.
        if (!rect) return "hidden";
        char text[96];
        std::snprintf(text, sizeof text, "%.2f %.2f %.2f %.2f", rect->min.x, rect->min.y, rect->max.x, rect->max.y);
        return text;
    }
};

TEST_F(InterfaceChanges, NothingChangedDrawsTheSameList) {
    object("Label").getComponent<Text>().setText("STILL");
    // The new text has to be drawn before the snapshot, or it would show up as a difference later.
    frame();
    GameObject& button = object("Play");
    const std::string before = drawn(), play = placed(button);
    frame(3);
    EXPECT_EQ(drawn(), before);
    EXPECT_EQ(placed(button), play);
}

// One row of the table. apply is a plain function pointer, so its lambda cannot capture and
// reaches everything through the fixture it is given.
struct Change {
    const char* name;
    void (*apply)(InterfaceChanges&);
    // Checked both ways: true requires a different rectangle, false requires exactly the same one.
    bool movesPlay; // where the Play button lies changes (else only what is drawn)
};

// Declared ahead of the table because its lambdas call this.
RectTransform& rectOf(InterfaceChanges& t, const char* name);
// GoogleTest finds this by argument-dependent lookup and prints the row's name in a failure
// instead of the raw bytes of the struct.
void PrintTo(const Change& c, std::ostream* os) { *os << c.name; }

// Deriving from InterfaceChanges lets the test hand itself to apply.
class EachChange : public InterfaceChanges, public ::testing::WithParamInterface<Change> {};

// Each row runs as a test of its own on a new fixture, so rows do not affect one another. A new
// row must set a value that differs from the fixture's, or the draw list stays the same and the
// row fails.
const Change kChanges[] = {
    {"label text", [](InterfaceChanges& t) { t.object("Label").getComponent<Text>().setText("CHANGED"); }, false},
    {"label type size", [](InterfaceChanges& t) { t.object("PlayLabel").getComponent<Text>().setFontSize(60); }, false},
    {"label colour", [](InterfaceChanges& t) { t.object("PlayLabel").getComponent<Text>().setColor({1, 0, 0, 1}); }, false},
    {"label alignment", [](InterfaceChanges& t) { t.object("PlayLabel").getComponent<Text>().setAlignment(TextAlignment::UpperLeft); }, false},
    {"label plate", [](InterfaceChanges& t) { t.object("PlayLabel").getComponent<Text>().setPlate({0, 0, 1, 1}); }, false},
    {"image colour", [](InterfaceChanges& t) { t.object("Play").getComponent<Image>().setColor({0, 1, 0, 1}); }, false},
    {"button made idle", [](InterfaceChanges& t) { t.object("Play").getComponent<Button>().setInteractable(false); }, false},
    {"button pressed", [](InterfaceChanges& t) { t.down(7, t.centreOf("Play")); }, false},
    {"size", [](InterfaceChanges& t) { rectOf(t, "Play").setSize({500, 160}); }, true},
    {"position", [](InterfaceChanges& t) { rectOf(t, "Play").setPosition({30, 0}); }, true},
    {"pivot", [](InterfaceChanges& t) { rectOf(t, "Play").setPivot({0, 0}); }, true},
    {"anchors", [](InterfaceChanges& t) { rectOf(t, "Play").setAnchor({0.2f, 0.2f}); }, true},
    {"offset in pixels", [](InterfaceChanges& t) { rectOf(t, "Play").setPixelOffset({5, 5}); }, true},
    {"hidden", [](InterfaceChanges& t) { t.object("Play").setActive(false); }, true},
    {"image switched off", [](InterfaceChanges& t) { t.object("Play").getComponent<Image>().setEnabled(false); }, false},
    {"moved out of the canvas", [](InterfaceChanges& t) { t.object("Play").transform().setParent(nullptr); }, true},
    {"new image", [](InterfaceChanges& t) {
         GameObject& o = t.world.world().createObject("Extra");
         // Hung from the canvas and not from Play, so the list gains a quad while Play stays where
         // it is.
         o.transform().setParent(&t.object("Canvas").transform());
         o.addComponent<Image>().setColor({1, 1, 0, 1});
     }, false},
    {"canvas scaling", [](InterfaceChanges& t) { t.object("Canvas").getComponent<Canvas>().setReferenceResolution({960, 540}); }, true},
    {"canvas match", [](InterfaceChanges& t) {
         Canvas& c = t.object("Canvas").getComponent<Canvas>();
         // Match matters only when width and height scale differently. On a 1280 x 720 screen this
         // square reference gives 1 by width and 0.5625 by height, whereas a 16:9 reference would
         // give the same scale for any match.
         c.setReferenceResolution({1280, 1280});
         c.setMatch(0);
     }, true},
    {"screen size", [](InterfaceChanges&) { setScreen({1920, 1080, 1}); }, true},
};

RectTransform& rectOf(InterfaceChanges& t, const char* name) { return t.object(name).getComponent<RectTransform>(); }

TEST_P(EachChange, ShowsInTheNextFrame) {
    const Change& c = GetParam();
    // Gives the label glyphs, so the rows that alter its size, colour or alignment have something
    // to change in the draw list.
    object("PlayLabel").getComponent<Text>().setText("PLAY");
    frame();
    GameObject& button = object("Play");
    const std::string before = drawn(), play = placed(button);
    c.apply(*this);
    frame();
    // Required of every row, including those that also move the button.
    EXPECT_NE(drawn(), before) << "the draw list stayed as it was";
    if (c.movesPlay) {
        EXPECT_NE(placed(button), play);
    } else {
        EXPECT_EQ(placed(button), play);
    }
}

// GoogleTest does not accept spaces in a parameterised test's name, so only letters and digits are
// kept: "label text" becomes "labeltext". Rows must still have distinct names after that.
std::string changeName(const ::testing::TestParamInfo<Change>& info) {
    std::string name;
    for (const char* p = info.param.name; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
    return name;
}

INSTANTIATE_TEST_SUITE_P(Widgets, EachChange, ::testing::ValuesIn(kChanges), changeName);

TEST_F(InterfaceChanges, ACanvasSortedLaterDrawsOnTop) {
    // A second canvas over the whole screen, drawn first; sorted after the first, on top.
    GameObject& cover = world.world().createObject("Cover");
    Canvas& canvas = cover.addComponent<Canvas>();
    canvas.setSortingOrder(-1);
    cover.addComponent<Image>().setColor({0, 0, 0.5f, 1});
    // Finds the cover by its colour, which no other quad may share, and gives its place in the
    // drawing order, or -1 when it is not drawn.
    auto coverAt = [&]() -> long {
        const auto& quads = ui().drawList().quads;
        for (std::size_t i = 0; i < quads.size(); ++i)
            if (quads[i].color == Color{0, 0, 0.5f, 1}) return long(i);
        return -1;
    };
    frame();
    EXPECT_EQ(coverAt(), 0);
    // Only the order changes here, so the quad can move from first to last only if the canvases
    // are sorted again.
    canvas.setSortingOrder(5);
    frame();
    // The last quad is the topmost one.
    EXPECT_EQ(coverAt(), long(ui().drawList().quads.size()) - 1);
}

} // namespace
