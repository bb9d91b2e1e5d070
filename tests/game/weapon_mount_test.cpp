// The held pistol on the real boot scene's HUD: at every aspect from 4:3 to 21:9, in either
// hand's layout, at rest and in a reload, the pistol and the hands holding it lie on screen and
// clear of every button and the joystick, on the side of the action buttons, the left hand's
// picture the mirror of the right's; narrow screens shrink it with their width; its shot ray
// starts at the eye.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/player/fps_player.h"
#include "game/shell/run_settings.h"
#include "game/weapons/weapon_mount.h"
#include "game/weapons/weapon_script.h"
#include "platform/core/screen.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/render_scene.h"
#include "platform/ui/ui_system.h"
#include "tests/support/test_world.h"

using namespace engine;
using namespace game;

namespace {

// What the HUD puts over the view's lower half.
const char* const kControls[] = {"InteractButton", "CrouchButton", "FireButton", "ReloadButton", "JoystickBase",
                                 "AmmoCounter"};

// Points of the pistol a player must see (the rear of the slide, the muzzle, the grip) and of
// the hands on it (their local metres: the knuckles wrapped round the grip, the upper back of the
// shooting hand, the support hand's palm and fingers), well above the bottom edge. In a reload
// the support hand goes down for the magazine: only the first four then.
struct Part {
    const char* path;
    Vec3 local;
};
const Part kParts[] = {{"Model/Slide", {0, 0, 0}},
                       {"Model/Frame/Grip/GripHand", {-0.016f, -0.016f, 0.038f}},
                       {"Muzzle", {0, 0, 0}},
                       {"Model/Frame/Grip", {0, 0, 0}},
                       {"Model/Frame/Grip/GripHand", {-0.016f, -0.064f, 0.038f}},
                       {"Model/Frame/Grip/GripHand", {0.008f, 0.02f, -0.046f}},
                       {"Model/SupportHand", {-0.04f, -0.03f, -0.008f}},
                       {"Model/SupportHand", {0.02f, -0.02f, 0.054f}}};
constexpr std::size_t kPartsInAReload = 4;

const ScreenInfo kSizes[] = {{960, 720, 2}, {1024, 768, 2}, {1280, 720, 2}, {1680, 720, 2}, {2400, 1080, 2}};

std::string describe(const ScreenInfo& s, bool left, bool reloading) {
    return std::to_string(s.width) + "x" + std::to_string(s.height) + (left ? " left-handed" : " right-handed") +
           (reloading ? ", mid-reload" : ", at rest");
}

// The boot scene's HUD in play at `s`, the pistol at rest or at the full tilt of a reload.
class HeldPistol {
public:
    HeldPistol(const ScreenInfo& s, bool left, bool reloading) : m_size(s) {
        setScreen(s);
        m_t.boot();
        m_t.run().frames(2);
        World& w = m_t.world();
        EXPECT_TRUE(m_t.scenes().unloadInBackground("MenuTitle"));
        w.requireWithTag("GM").getComponent<FPSPlayer>().ATCPlayer(true);
        RunSettings* settings = RunSettings::findMutable(w);
        EXPECT_TRUE(settings);
        if (settings) settings->leftHanded = left;
        m_t.run().frames(3);
        pistol = w.findByName("Pistol");
        EXPECT_TRUE(pistol);
        if (pistol && reloading) {
            auto& gun = pistol->getComponent<WeaponScript>();
            gun.mag = gun.magSize - 1;
            gun.ReloadGun();
            EXPECT_TRUE(gun.reloading);
            m_t.run().seconds(0.7); // the clip holds its tilt from 0.3 s to 1.1 s
        }
    }
    ~HeldPistol() { setScreen({}); }

    World& world() { return m_t.world(); }
    // Where `local` of the pistol's `path` shows on screen.
    std::optional<Vec2> onScreen(const char* path, Vec3 local) {
        const Transform* p = pistol ? pistol->transform().find(path) : nullptr;
        if (!p) return std::nullopt;
        return onScreenAt(p->transformPoint(local));
    }
    std::optional<Vec2> onScreenAt(Vec3 point) {
        const RenderScene* view = RenderScene::of(world());
        return view ? view->worldToScreen(point, m_size.width, m_size.height) : std::nullopt;
    }

    GameObject* pistol = nullptr;

private:
    ScreenInfo m_size;
    testing_support::TestWorld m_t;
};

TEST(WeaponMount, ThePistolShowsClearOfTheControlsAtEveryAspectInEitherHand) {
    for (const ScreenInfo s : kSizes)
        for (const bool left : {false, true})
            for (const bool reloading : {false, true}) {
                SCOPED_TRACE(describe(s, left, reloading));
                HeldPistol held(s, left, reloading);
                ASSERT_TRUE(held.pistol);
                World& w = held.world();
                std::vector<Rect> covered;
                for (const char* name : kControls) {
                    GameObject* o = w.findByName(name);
                    ASSERT_TRUE(o) << name;
                    const auto r = w.requireSystem<UiSystem>().rectOf(*o);
                    ASSERT_TRUE(r) << name;
                    covered.push_back(*r);
                }
                const std::size_t parts = reloading ? kPartsInAReload : std::size(kParts);
                for (std::size_t k = 0; k < parts; ++k) {
                    const auto& [partPath, local] = kParts[k];
                    const auto at = held.onScreen(partPath, local);
                    const std::string part = std::string(partPath) + " at " + std::to_string(local.x) + ", " +
                                             std::to_string(local.y) + ", " + std::to_string(local.z);
                    ASSERT_TRUE(at) << part;
                    EXPECT_GT(at->x, 0) << part;
                    EXPECT_LT(at->x, s.width) << part;
                    EXPECT_LT(at->y, s.height * 0.95f) << part << ": in sight, not under the bottom edge";
                    // Near the middle at 4:3, out towards the buttons on wider screens; a reload
                    // tips it in across the middle.
                    const float out = left ? s.width * 0.5f - at->x : at->x - s.width * 0.5f;
                    if (!reloading) {
                        EXPECT_GT(out, -40) << part << " at x " << at->x << ": on the buttons' side";
                    }
                    for (std::size_t i = 0; i < covered.size(); ++i)
                        EXPECT_FALSE(covered[i].contains(*at))
                            << part << " at " << at->x << ", " << at->y << " lies under " << kControls[i];
                }
                // The shot ray starts at the eye.
                const auto& gun = held.pistol->getComponent<WeaponScript>();
                ASSERT_TRUE(gun.arma);
                const Vec3 eye = w.findByName("CameraRig")->transform().position();
                EXPECT_LT(glm::length(gun.arma->position() - eye), 1e-4f);
            }
}

// Left-handed, the pistol's place and pose are the right hand's mirrored about the screen's
// middle (a point of a part mirrored in the part's own space lands on the mirror of its place):
// at rest and in a reload, whose tilt once stayed the right hand's and swung the pistol out under
// the buttons.
TEST(WeaponMount, TheLeftHandedPistolIsTheMirrorImageAtRestAndInAReload) {
    for (const ScreenInfo s : kSizes)
        for (const bool reloading : {false, true}) {
            SCOPED_TRACE(describe(s, true, reloading));
            HeldPistol right(s, false, reloading), left(s, true, reloading);
            for (const auto& [path, local] : kParts) {
                const auto r = right.onScreen(path, local);
                const auto l = left.onScreen(path, {-local.x, local.y, local.z});
                ASSERT_TRUE(r && l) << path;
                EXPECT_NEAR(l->x, float(s.width) - r->x, 1.5f) << path;
                EXPECT_NEAR(l->y, r->y, 1.5f) << path;
            }
        }
}

// Narrower than 16:9 the view loses width, not height: the pistol keeps its share of the width
// (at 4:3 it once kept its share of the height and filled the bottom middle). From 16:9 on, it
// keeps its share of the height.
TEST(WeaponMount, ThePistolKeepsItsShareOfTheWidthAtNarrowAspects) {
    // The length on screen of 10 cm upright at the pistol's origin, as a share of the width and
    // of the height.
    const auto shares = [](const ScreenInfo& s) {
        HeldPistol held(s, false, false);
        const Transform& at = held.pistol->transform();
        const auto a = held.onScreenAt(at.transformPoint({0, 0, 0})), b = held.onScreenAt(at.transformPoint({0, 0.1f, 0}));
        EXPECT_TRUE(a && b);
        const float length = a && b ? glm::length(*b - *a) : 0;
        return std::pair{length / float(s.width), length / float(s.height)};
    };
    const auto [wide, tall] = shares({1280, 720, 2});
    ASSERT_GT(wide, 0);
    const struct {
        ScreenInfo size;
        bool byWidth;
    } cases[] = {{{960, 720, 2}, true}, {{1024, 768, 2}, true}, {{1080, 720, 2}, true},
                 {{1680, 720, 2}, false}, {{2400, 1080, 2}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.width) + "x" + std::to_string(c.size.height));
        const auto [w, h] = shares(c.size);
        if (c.byWidth)
            EXPECT_NEAR(w / wide, 1, 0.01f) << "share of the width";
        else
            EXPECT_NEAR(h / tall, 1, 0.01f) << "share of the height";
    }
}

// The mount's own sums: metres at its depth for a place in reference pixels, blended by aspect
// and mirrored by hand, and the scale of narrow screens (a quarter at the least).
TEST(WeaponMount, PlacesByAspectAndMirrorsByHand) {
    WeaponMount m;
    m.screenAt4x3 = {30, 300};
    m.screenAt21x9 = {420, 300};
    const float fov = 60;
    const float metresPerPixel = m.depth * std::tan(glm::radians(fov) * 0.5f) / 540.0f;
    const struct {
        float aspect;
        float pixelsOut;
        float scale; // the width's share of 16:9's below it
    } cases[] = {{4.0f / 3, 30, 0.75f}, {1.0f, 30, 0.5625f},
                 {16.0f / 9, 30 + 390 * (16.0f / 9 - 4.0f / 3) / (21.0f / 9 - 4.0f / 3), 1},
                 {21.0f / 9, 420, 1}, {3.0f, 420, 1}, {0.1f, 30, 0.25f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.aspect);
        const Vec3 right = m.mountFor(c.aspect, fov, false);
        const Vec3 left = m.mountFor(c.aspect, fov, true);
        EXPECT_NEAR(right.x, c.pixelsOut * metresPerPixel, 1e-5f);
        EXPECT_NEAR(left.x, -right.x, 1e-6f);
        EXPECT_NEAR(right.y, -300 * metresPerPixel, 1e-5f);
        EXPECT_EQ(right.z, m.depth);
        EXPECT_NEAR(m.scaleFor(c.aspect), c.scale, 1e-5f);
    }
}

} // namespace
