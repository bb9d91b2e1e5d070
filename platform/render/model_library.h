#pragma once
// Composite meshes made in code, by name, like the generated textures: each is built once with
// MeshBuilder (on first use, from any thread) and shared by every mesh that names it, so all
// copies of one model batch into one instanced call.
//
//   pistol_frame   frame, raked grip, trigger guard and trigger, the muzzle of the barrel
//   pistol_slide   slide with its serrations, front and rear sights
//   mutant_torso   hunched: a hump over the shoulders, a sunken belly, a ridge of spine
//   mutant_head    a long skull, brow ridge, open jaw and teeth (eyes are separate: they glow)
//   mutant_arm     a long arm hanging from the shoulder, ending in three claws
//   mutant_leg     thigh, shin bent back and a flat foot
//
// Models are authored in metres around their object's origin.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/mesh_builder.h"
#include "platform/scene/field_codec.h"

namespace engine {

struct Model {
    std::shared_ptr<const MeshData> mesh; // fitted into the unit box
    // The same with coarse round parts, fitted like `mesh`: what shadow maps draw, at some
    // 40 % of the triangles.
    std::shared_ptr<const MeshData> shadowMesh;
    Vec3 centre{0};                       // of the model's bounding box, metres from its origin
    Vec3 size{1};                         // of the bounding box, metres
};

const std::vector<std::string>& modelNames();
// 1-based number of a model (0: none, or no such name), as render batches key it.
std::uint8_t modelNumber(std::string_view name);
// The model numbered `number`; null for 0 or an unknown number.
const Model* modelByNumber(std::uint8_t number);

// A scene field naming a model; the loader rejects unknown names with the list. Empty: none.
struct ModelName {
    std::string name;
    friend bool operator==(const ModelName&, const ModelName&) = default;
};

template <>
struct FieldTraits<ModelName> {
    static std::shared_ptr<const FieldCodec> codec();
};

} // namespace engine
