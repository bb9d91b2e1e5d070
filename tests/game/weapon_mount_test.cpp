// The held pistol on the real boot scene's HUD: at every aspect from 4:3 to 21:9 and in either
// hand's layout, the pistol and the hands holding it lie on screen and clear of every button and
// the joystick, on the side of the action buttons; its shot ray starts at the eye.
#include <gtest/gtest.h>

#include <string>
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

TEST(WeaponMount, ThePistolShowsClearOfTheControlsAtEveryAspectInEitherHand) {
    const ScreenInfo kept = screen();
    // What the HUD puts over the view's lower half.
    const char* const controls[] = {"InteractButton", "CrouchButton", "FireButton", "ReloadButton", "JoystickBase",
                                    "AmmoCounter"};
    // Points of the pistol a player must see: the rear of the slide, the muzzle, the grip.
    // Points of the pistol a player must see (the rear of the slide, the muzzle, the grip) and of
    // the hands on it (their local metres: the knuckles wrapped round the grip, the upper back of the
    // shooting hand, the support hand's palm and fingers), well above the bottom edge.
    const struct {
        const char* path;
        Vec3 local;
    } parts[] = {{"Model/Slide", {0, 0, 0}},
                 {"Muzzle", {0, 0, 0}},
                 {"Model/Frame/Grip", {0, 0, 0}},
                 {"Model/Frame/Grip/GripHand", {-0.016f, -0.016f, 0.038f}},
                 {"Model/Frame/Grip/GripHand", {-0.016f, -0.064f, 0.038f}},
                 {"Model/Frame/Grip/GripHand", {0.008f, 0.02f, -0.046f}},
                 {"Model/SupportHand", {-0.04f, -0.03f, -0.008f}},
                 {"Model/SupportHand", {0.02f, -0.02f, 0.054f}}};
    for (const ScreenInfo s : {ScreenInfo{960, 720, 2}, ScreenInfo{1280, 720, 2}, ScreenInfo{1680, 720, 2}}) {
        for (const bool left : {false, true}) {
            SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height) + (left ? " left-handed" : ""));
            setScreen(s);
            testing_support::TestWorld t;
            t.boot();
            t.run().frames(2);
            World& w = t.world();
            ASSERT_TRUE(t.scenes().unloadInBackground("MenuTitle"));
            w.requireWithTag("GM").getComponent<FPSPlayer>().ATCPlayer(true);
            RunSettings* settings = RunSettings::findMutable(w);
            ASSERT_TRUE(settings);
            settings->leftHanded = left;
            t.run().frames(3);

            GameObject* pistol = w.findByName("Pistol");
            ASSERT_TRUE(pistol);
            const RenderScene* view = RenderScene::of(w);
            ASSERT_TRUE(view);
            std::vector<Rect> covered;
            for (const char* name : controls) {
                GameObject* o = w.findByName(name);
                ASSERT_TRUE(o) << name;
                const auto r = w.requireSystem<UiSystem>().rectOf(*o);
                ASSERT_TRUE(r) << name;
                covered.push_back(*r);
            }
            for (const auto& [partPath, local] : parts) {
                Transform* p = pistol->transform().find(partPath);
                ASSERT_TRUE(p) << partPath;
                const auto at = view->worldToScreen(p->transformPoint(local), s.width, s.height);
                const std::string part = std::string(partPath) + " at " + std::to_string(local.x) + ", " +
                                         std::to_string(local.y) + ", " + std::to_string(local.z);
                ASSERT_TRUE(at) << part;
                EXPECT_GT(at->x, 0) << part;
                EXPECT_LT(at->x, s.width) << part;
                EXPECT_LT(at->y, s.height * 0.95f) << part << ": in sight, not under the bottom edge";
                // Near the middle at 4:3, out towards the buttons on wider screens.
                const float out = left ? s.width * 0.5f - at->x : at->x - s.width * 0.5f;
                EXPECT_GT(out, -40) << part << " at x " << at->x << ": on the buttons' side";
                for (std::size_t i = 0; i < covered.size(); ++i)
                    EXPECT_FALSE(covered[i].contains(*at))
                        << part << " at " << at->x << ", " << at->y << " lies under " << controls[i];
            }
            // The shot ray starts at the eye.
            const auto& gun = pistol->getComponent<WeaponScript>();
            ASSERT_TRUE(gun.arma);
            const Vec3 eye = w.findByName("CameraRig")->transform().position();
            EXPECT_LT(glm::length(gun.arma->position() - eye), 1e-4f);
        }
    }
    setScreen(kept);
}

// The mount's own sums: metres at its depth for a place in reference pixels, blended by aspect
// and mirrored by hand.
TEST(WeaponMount, PlacesByAspectAndMirrorsByHand) {
    WeaponMount m;
    m.screenAt4x3 = {30, 300};
    m.screenAt21x9 = {420, 300};
    const float fov = 60;
    const float metresPerPixel = m.depth * std::tan(glm::radians(fov) * 0.5f) / 540.0f;
    const struct {
        float aspect;
        float pixelsOut;
    } cases[] = {{4.0f / 3, 30}, {1.0f, 30}, {16.0f / 9, 30 + 390 * (16.0f / 9 - 4.0f / 3) / (21.0f / 9 - 4.0f / 3)},
                 {21.0f / 9, 420}, {3.0f, 420}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.aspect);
        const Vec3 right = m.mountFor(c.aspect, fov, false);
        const Vec3 left = m.mountFor(c.aspect, fov, true);
        EXPECT_NEAR(right.x, c.pixelsOut * metresPerPixel, 1e-5f);
        EXPECT_NEAR(left.x, -right.x, 1e-6f);
        EXPECT_NEAR(right.y, -300 * metresPerPixel, 1e-5f);
        EXPECT_EQ(right.z, m.depth);
    }
}

} // namespace
