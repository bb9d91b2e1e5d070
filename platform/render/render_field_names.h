#pragma once
// Names of the renderer's enums in scene files: "mesh": "Capsule", "kind": "Spot".

#include <utility>

#include "platform/render/render_types.h"
#include "platform/scene/field_codec.h"

namespace engine {

template <>
struct EnumNames<MeshKind> {
    static constexpr std::pair<const char*, MeshKind> values[] = {{"Box", MeshKind::Box},
                                                                  {"Cylinder", MeshKind::Cylinder},
                                                                  {"Capsule", MeshKind::Capsule},
                                                                  {"Sphere", MeshKind::Sphere},
                                                                  {"Plane", MeshKind::Plane}};
};

template <>
struct EnumNames<LightKind> {
    static constexpr std::pair<const char*, LightKind> values[] = {{"Point", LightKind::Point},
                                                                   {"Spot", LightKind::Spot}};
};

template <>
struct EnumNames<TextureMapping> {
    static constexpr std::pair<const char*, TextureMapping> values[] = {{"Box", TextureMapping::Box},
                                                                        {"Mesh", TextureMapping::Mesh}};
};

template <>
struct EnumNames<TextAnchor> {
    static constexpr std::pair<const char*, TextAnchor> values[] = {
        {"UpperLeft", TextAnchor::UpperLeft},     {"UpperCenter", TextAnchor::UpperCenter},
        {"UpperRight", TextAnchor::UpperRight},   {"MiddleLeft", TextAnchor::MiddleLeft},
        {"MiddleCenter", TextAnchor::MiddleCenter}, {"MiddleRight", TextAnchor::MiddleRight},
        {"LowerLeft", TextAnchor::LowerLeft},     {"LowerCenter", TextAnchor::LowerCenter},
        {"LowerRight", TextAnchor::LowerRight}};
};

} // namespace engine
