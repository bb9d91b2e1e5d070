/*
 * Specialises EnumNames for four renderer enums, each with a constexpr table of text and
 * enumerator pairs, which holds what is needed to go from name to value and back. The spelling in
 * a table is what a scene file has to contain, so changing a string changes the file format, while
 * the C++ enumerator can be renamed freely.
 */
#pragma once
// Names of the renderer's enums in scene files: "mesh": "Capsule", "kind": "Spot". A world
// text's "anchor" takes the names of TextAlignment (platform/ui/text_alignment.h).

#include <utility>

#include "platform/render/render_types.h"
#include "platform/scene/field_codec.h"

namespace engine {

template <>
struct EnumNames<MeshKind> {
    // MeshKind::Sprite, which RenderScene also handles, has no name in this table.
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
struct EnumNames<DecalKind> {
    static constexpr std::pair<const char*, DecalKind> values[] = {
        {"Blood", DecalKind::Blood}, {"Grime", DecalKind::Grime}, {"Scorch", DecalKind::Scorch}};
};

template <>
struct EnumNames<TextureMapping> {
    // "Box" is also a MeshKind name; the two don't clash because each enum has its own table.
    static constexpr std::pair<const char*, TextureMapping> values[] = {{"Box", TextureMapping::Box},
                                                                        {"Mesh", TextureMapping::Mesh}};
};

} // namespace engine
