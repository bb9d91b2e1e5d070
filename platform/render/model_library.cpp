#include "platform/render/model_library.h"

#include <algorithm>
#include <array>
#include <map>
#include <cmath>
#include <mutex>

#include <glm/gtc/quaternion.hpp>

#include "platform/scene/json_node.h"

namespace engine {
namespace {

// A positive angle tips +y towards +z, so pitch(90) lays a cylinder's or capsule's height along z
// and pitch(180) turns a lathe upside down.
Quat pitch(float degrees) { return glm::angleAxis(glm::radians(degrees), Vec3(1, 0, 0)); }
// A positive angle tips +x towards +y, so roll(90) lays a capsule's height along x.
Quat roll(float degrees) { return glm::angleAxis(glm::radians(degrees), Vec3(0, 0, 1)); }

void pistolFrame(MeshBuilder& b) {
    b.add(MeshKind::Box, {0, 0, 0}, {0.045f, 0.032f, 0.19f});
    b.add(MeshKind::Box, {0, -0.014f, 0.06f}, {0.04f, 0.02f, 0.08f});              // dust cover
    b.add(MeshKind::Box, {0, -0.03f, -0.1f}, {0.044f, 0.03f, 0.03f});              // beaver tail
    b.add(MeshKind::Box, {0, -0.05f, 0.008f}, {0.012f, 0.008f, 0.066f});           // guard, bottom
    b.add(MeshKind::Box, {0, -0.033f, 0.04f}, {0.012f, 0.034f, 0.008f}, pitch(-10)); // guard, front
    b.add(MeshKind::Box, {0, -0.03f, 0.0f}, {0.007f, 0.026f, 0.007f}, pitch(12));  // trigger
    // The size is given before the turn: the 0.03 height becomes the length along z, from 0.099 to
    // 0.129.
    b.add(MeshKind::Cylinder, {0, 0.045f, 0.114f}, {0.02f, 0.03f, 0.02f}, pitch(90)); // muzzle
}

void pistolSlide(MeshBuilder& b) {
    b.add(MeshKind::Box, {0, 0, 0}, {0.05f, 0.03f, 0.22f});
    b.add(MeshKind::Box, {0, 0.017f, 0}, {0.036f, 0.006f, 0.215f});               // bevelled top
    b.add(MeshKind::Box, {-0.013f, 0.026f, -0.1f}, {0.012f, 0.012f, 0.012f});      // rear sight, notch
    b.add(MeshKind::Box, {0.013f, 0.026f, -0.1f}, {0.012f, 0.012f, 0.012f});
    b.add(MeshKind::Box, {0, 0.026f, 0.1f}, {0.006f, 0.012f, 0.01f});              // front sight
    b.add(MeshKind::Box, {0.0265f, 0.004f, 0.03f}, {0.004f, 0.014f, 0.05f});       // ejection port rim
    // Five ridges a side, centred from z = -0.094 to -0.058 in 9 mm steps; each is 4 mm long,
    // which leaves 5 mm gaps. They reach x = 0.0275, just proud of the slide's face at 0.025.
    for (int i = 0; i < 5; ++i)                                                    // serrations
        for (float side : {-1.0f, 1.0f})
            b.add(MeshKind::Box, {side * 0.026f, 0, -0.094f + 0.009f * float(i)}, {0.003f, 0.024f, 0.004f});
}

void mutantTorso(MeshBuilder& b) {
    b.add(MeshKind::Sphere, {0, 0.14f, 0.07f}, {0.5f, 0.44f, 0.32f});       // narrow chest, pushed forward
    for (int i = 0; i < 3; ++i)                                             // ribs showing through
        b.add(MeshKind::Capsule, {0, 0.03f + 0.08f * float(i), 0.16f + 0.01f * float(i)},
              {0.03f, 0.3f - 0.03f * float(i), 0.03f}, roll(90));
    b.add(MeshKind::Sphere, {0, 0.3f, -0.08f}, {0.46f, 0.42f, 0.36f});      // the hump
    b.add(MeshKind::Capsule, {0, -0.14f, 0.04f}, {0.32f, 0.5f, 0.26f}, pitch(18)); // sunken belly
    b.add(MeshKind::Sphere, {0, -0.36f, 0}, {0.36f, 0.26f, 0.28f});         // pelvis
    for (float side : {-1.0f, 1.0f}) // shoulders: wasted muscle sloping off the collarbone
        b.add(MeshKind::Sphere, {side * 0.27f, 0.3f, 0.06f}, {0.24f, 0.13f, 0.17f}, roll(side * -25));
    for (int i = 0; i < 6; ++i) {                                           // bony spine ridge
        const float t = float(i) / 5;
        b.add(MeshKind::Box, {0, -0.2f + 0.6f * t, -0.13f - 0.13f * std::sin(t * 3.1f)}, Vec3(0.06f, 0.06f, 0.06f),
              glm::angleAxis(glm::radians(45.0f), Vec3(0, 0, 1)) * pitch(45));
    }
    b.add(MeshKind::Capsule, {0, 0.5f, 0.08f}, {0.13f, 0.3f, 0.13f}, pitch(35)); // neck, thrust forward
}

void mutantHead(MeshBuilder& b) {
    b.add(MeshKind::Sphere, {0, 0.05f, -0.05f}, {0.24f, 0.24f, 0.42f}, pitch(-22)); // long skull, swept back
    b.add(MeshKind::Box, {0, 0.06f, 0.12f}, {0.25f, 0.05f, 0.07f}, pitch(-20));     // brow ridge
    b.add(MeshKind::Sphere, {0, -0.04f, 0.13f}, {0.19f, 0.1f, 0.2f});               // upper jaw
    b.add(MeshKind::Box, {0, -0.12f, 0.1f}, {0.15f, 0.035f, 0.2f}, pitch(22));      // hanging jaw
    for (float side : {-1.0f, 1.0f}) b.add(MeshKind::Sphere, {side * 0.1f, -0.01f, 0.07f}, {0.08f, 0.08f, 0.1f});
    const std::array<Vec2, 3> fang = {Vec2(0.009f, 0), Vec2(0.006f, 0.025f), Vec2(0, 0.045f)};
    for (int i = 0; i < 6; ++i)
        b.lathe(fang, {-0.055f + 0.022f * float(i), -0.075f, 0.2f - 0.01f * std::abs(float(i) - 2.5f)}, Vec3(1), pitch(180), 5);
}

// Long, bony fingers tapering to a nail; one thin lathe each, as cheap as the claws they replace.
void fingers(MeshBuilder& b, float y, float z, float width, float length) {
    const std::array<Vec2, 3> finger = {Vec2(0.012f, 0), Vec2(0.009f, 0.7f), Vec2(0, 1)};
    for (int i = 0; i < 4; ++i) {
        const float t = float(i) / 3 - 0.5f;
        const Quat turn = pitch(166 - 6 * std::abs(t)) * roll(t * 16);
        b.lathe(finger, {t * width, y, z}, Vec3(1, length, 1), turn, 4);
    }
}

void mutantArm(MeshBuilder& b) {
    b.add(MeshKind::Capsule, {0, 0.26f, 0}, {0.14f, 0.5f, 0.14f});           // upper arm, no ball of an elbow
    b.add(MeshKind::Capsule, {0, -0.22f, 0.02f}, {0.11f, 0.5f, 0.11f}, pitch(6)); // forearm
    b.add(MeshKind::Box, {0, -0.5f, 0.035f}, {0.09f, 0.1f, 0.045f});         // bony hand
    fingers(b, -0.54f, 0.04f, 0.075f, 0.24f);
}

// The boss: the same rig, built heavy: thick arms, a great club of a forearm, a broad hand.
void bossArm(MeshBuilder& b) {
    b.add(MeshKind::Capsule, {0, 0.24f, 0}, {0.22f, 0.56f, 0.22f});           // upper arm
    b.add(MeshKind::Sphere, {0, 0.26f, 0.0f}, {0.26f, 0.22f, 0.24f});        // swollen biceps
    b.add(MeshKind::Capsule, {0, -0.22f, 0.02f}, {0.2f, 0.52f, 0.2f}, pitch(6)); // forearm
    b.add(MeshKind::Box, {0, -0.5f, 0.035f}, {0.15f, 0.12f, 0.08f});         // broad hand
    fingers(b, -0.55f, 0.04f, 0.12f, 0.22f);
}

void bossTorso(MeshBuilder& b) {
    b.add(MeshKind::Sphere, {0, 0.16f, 0.08f}, {0.72f, 0.52f, 0.46f});      // barrel chest
    b.add(MeshKind::Sphere, {0, 0.34f, -0.1f}, {0.66f, 0.46f, 0.48f});      // the hump, heavier
    b.add(MeshKind::Sphere, {0, -0.14f, 0.08f}, {0.58f, 0.5f, 0.46f});      // gut
    b.add(MeshKind::Sphere, {0, -0.38f, 0}, {0.44f, 0.28f, 0.32f});         // pelvis
    for (float side : {-1.0f, 1.0f}) // shoulders like sacks of meat
        b.add(MeshKind::Sphere, {side * 0.34f, 0.32f, 0.04f}, {0.3f, 0.28f, 0.3f});
    for (int i = 0; i < 5; ++i) {                                           // spine plates
        const float t = float(i) / 4;
        b.add(MeshKind::Box, {0, -0.1f + 0.55f * t, -0.2f - 0.15f * std::sin(t * 3.1f)}, Vec3(0.08f),
              glm::angleAxis(glm::radians(45.0f), Vec3(0, 0, 1)) * pitch(45));
    }
    b.add(MeshKind::Capsule, {0, 0.5f, 0.1f}, {0.22f, 0.3f, 0.22f}, pitch(35)); // bull neck
}

void mutantLeg(MeshBuilder& b) {
    // The opposite pitches make the knee: a negative one swings the thigh's lower end forward, a
    // positive one swings the shin's lower end back, and the two capsules overlap near y = 0.
    b.add(MeshKind::Capsule, {0, 0.2f, 0.04f}, {0.2f, 0.48f, 0.2f}, pitch(-14)); // thigh, knee forward
    b.add(MeshKind::Capsule, {0, -0.18f, -0.01f}, {0.14f, 0.46f, 0.14f}, pitch(12)); // shin, bent back
    b.add(MeshKind::Box, {0, -0.4f, 0.06f}, {0.12f, 0.05f, 0.22f});            // foot
}

// A capsule from `from` to `to`, `thickness` across.
void limb(MeshBuilder& b, Vec3 from, Vec3 to, float thickness) {
    const Vec3 d = to - from;
    const float length = glm::length(d);
    const Vec3 dir = d / length;
    const Vec3 axis = glm::cross(Vec3(0, 1, 0), dir);
    const float s = glm::length(axis);
    const Quat turn = s < 1e-5f ? Quat(1, 0, 0, 0) : glm::angleAxis(std::atan2(s, dir.y), axis / s);
    b.add(MeshKind::Capsule, (from + to) * 0.5f, {thickness, length + thickness, thickness}, turn);
}

// The player's shooting hand round the pistol's grip (grip-local metres: the grip runs along y,
// the muzzle along +z), its forearm running back to the bottom right of the view. The back of
// the hand is rounded, so it reads as flesh rather than a block.
void fpGripHand(MeshBuilder& b) {
    b.add(MeshKind::Sphere, {0.008f, -0.01f, -0.046f}, {0.066f, 0.11f, 0.04f});       // back of the hand
    b.add(MeshKind::Box, {0.028f, -0.008f, -0.012f}, {0.016f, 0.1f, 0.07f});          // heel, right side
    for (int i = 0; i < 3; ++i) { // fingers wrapped in front, a knuckle at each bend
        const float y = -0.012f - 0.024f * float(i);
        limb(b, {0.03f, y, 0.02f}, {-0.016f, y - 0.004f, 0.038f}, 0.021f);
        limb(b, {-0.016f, y - 0.004f, 0.038f}, {-0.028f, y - 0.006f, 0.012f}, 0.019f);
    }
    limb(b, {0.027f, 0.045f, 0.02f}, {0.012f, 0.05f, 0.07f}, 0.02f);                  // index along the frame
    limb(b, {-0.02f, 0.035f, -0.035f}, {-0.027f, 0.05f, 0.03f}, 0.024f);             // thumb, left side
    limb(b, {0.016f, -0.055f, -0.08f}, {0.06f, -0.19f, -0.32f}, 0.068f);              // forearm
}

// The other hand, cupping the first from the left and under; its forearm runs to the bottom left.
void fpSupportHand(MeshBuilder& b) {
    b.add(MeshKind::Sphere, {-0.04f, -0.03f, -0.008f}, {0.03f, 0.1f, 0.08f});         // palm on the left
    for (int i = 0; i < 3; ++i) { // fingers over the others
        const float y = -0.015f - 0.024f * float(i);
        limb(b, {-0.042f, y, 0.03f}, {0.022f, y - 0.005f, 0.054f}, 0.021f);
    }
    limb(b, {-0.036f, 0.03f, -0.012f}, {-0.03f, 0.042f, 0.052f}, 0.024f);             // thumb forward
    b.add(MeshKind::Sphere, {-0.06f, -0.07f, -0.05f}, {0.058f, 0.058f, 0.058f});      // wrist
    limb(b, {-0.065f, -0.075f, -0.055f}, {-0.17f, -0.2f, -0.28f}, 0.064f);            // forearm
}

struct Recipe {
    const char* name;
    void (*build)(MeshBuilder&);
};
constexpr Recipe kRecipes[] = {{"pistol_frame", pistolFrame}, {"pistol_slide", pistolSlide},
                               {"mutant_torso", mutantTorso}, {"mutant_head", mutantHead},
                               {"mutant_arm", mutantArm},     {"mutant_leg", mutantLeg},
                               {"boss_torso", bossTorso},     {"boss_arm", bossArm},
                               {"fp_grip_hand", fpGripHand},  {"fp_support_hand", fpSupportHand}};

// Round parts of the shadow copies: a silhouette in a shadow map a few texels across.
constexpr int kShadowSegments = 5, kShadowRings = 4;

// Held while a recipe runs too, so two threads asking for the same new model cannot both build it.
std::mutex g_modelsMutex;
// Entries are not erased, and a std::map does not move its nodes when it grows, so pointers
// returned by modelByNumber stay valid as other models are added.
std::map<std::uint8_t, Model> g_models;

} // namespace

const std::vector<std::string>& modelNames() {
    // Initialised once even when threads race for it, in the order of kRecipes, which modelNumber
    // relies on.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const Recipe& r : kRecipes) out.emplace_back(r.name);
        return out;
    }();
    return names;
}

std::uint8_t modelNumber(std::string_view name) {
    const auto& names = modelNames();
    const auto it = std::find(names.begin(), names.end(), name);
    // "pistol_slide" is at index 1, so its number is 2; 0 stays free to mean no model.
    return it == names.end() ? 0 : std::uint8_t(it - names.begin() + 1);
}

const Model* modelByNumber(std::uint8_t number) {
    if (number == 0 || number > std::size(kRecipes)) return nullptr;
    std::lock_guard lock(g_modelsMutex);
    if (auto it = g_models.find(number); it != g_models.end()) return &it->second;
    MeshBuilder b;
    kRecipes[number - 1].build(b);
    MeshBuilder coarse(kShadowSegments, kShadowRings);
    kRecipes[number - 1].build(coarse);
    Model m;
    m.mesh = std::make_shared<MeshData>(b.build());
    m.shadowMesh = std::make_shared<MeshData>(coarse.build(b.boundsMin(), b.boundsMax()));
    m.centre = (b.boundsMin() + b.boundsMax()) * 0.5f;
    m.size = b.boundsMax() - b.boundsMin();
    return &g_models.emplace(number, std::move(m)).first->second;
}

namespace {

class ModelNameCodec final : public FieldCodec {
public:
    std::string expected() const override {
        std::string list;
        for (const auto& n : modelNames()) list += (list.empty() ? "" : ", ") + n;
        return "the name of a model (" + list + ") or \"\"";
    }
    void read(const JsonNode& value, void* field, ReadContext& ctx) const override {
        // A rejected value leaves the field as it was and reports what was expected.
        if (value.isString() && (value.string.empty() || modelNumber(value.string) != 0))
            static_cast<ModelName*>(field)->name = value.string;
        else
            ctx.expected(value, *this);
    }
};

} // namespace

std::shared_ptr<const FieldCodec> FieldTraits<ModelName>::codec() {
    static auto c = std::make_shared<ModelNameCodec>();
    return c;
}

} // namespace engine
