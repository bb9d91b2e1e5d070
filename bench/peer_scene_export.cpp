/*
 * Flattens one FramePacket into a line-based text scene with its textures beside it.
 * writePeerScene writes the camera, the look and the lights straight to the file, then walks the
 * batches. For each batch a Writer first prints the mesh and textures not yet written, so a reader
 * meets a definition before the batch line that names its id. Positions, directions and matrices
 * go through mirror on the way out. A texture that fails to save does not stop the export: its
 * message waits in Writer::error and turns the final result into false.
 */
#include "bench/peer_scene_export.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <system_error>

#include "platform/render/model_library.h"
#include "platform/render/screenshot.h"

namespace engine {

namespace {

// Lab's world is left-handed; the peer's is right-handed. Negating z maps one onto the other.
Vec3 mirror(Vec3 v) { return {v.x, v.y, -v.z}; }

// Mirrors on both sides, so that mirror(m) applied to a mirrored point gives the mirror of m
// applied to the point. A translation of z = 5 becomes -5, while a z scale of 2 stays 2 because
// the two negations cancel.
Mat4 mirror(const Mat4& m) {
    Mat4 s(1);
    s[2][2] = -1;
    return s * m * s;
}

// The peer takes colours as authored (sRGB); the packet holds them in linear light.
float toSrgb(float linear) { return std::pow(std::max(linear, 0.0f), 1 / 2.2f); }

// Holds the open file and the ids already given out. The maps are keyed by address, so the
// packet's images and geometry must stay alive until the export ends. Writer does not own the
// file: writePeerScene opens and closes it.
struct Writer {
    std::FILE* file = nullptr;
    std::filesystem::path folder;
    std::map<const ImageData*, int> textures;
    std::map<const void*, int> meshes; // keyed by the geometry shared between batches
    std::map<MeshKey, int> unitMeshes;
    std::string error;

    // Returns the image's id, writing the PNG on first sight, or -1 for no image or an empty one.
    // The id is the map's size before the insertion, so ids run 0, 1, 2 and name the files.
    int texture(const std::shared_ptr<const ImageData>& image) {
        if (!image || image->width <= 0 || image->height <= 0) return -1;
        if (auto it = textures.find(image.get()); it != textures.end()) return it->second;
        const int id = int(textures.size());
        textures.emplace(image.get(), id);
        std::vector<std::uint8_t> rgba(std::size_t(image->width) * std::size_t(image->height) * 4);
        for (std::size_t i = 0; i < std::size_t(image->width) * std::size_t(image->height); ++i) {
            // One channel is taken as coverage: white with the value in alpha. Any other channel
            // count is read as four bytes per pixel, so such an image must hold width * height * 4
            // bytes.
            if (image->channels == 1) {
                rgba[i * 4 + 0] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = 255;
                rgba[i * 4 + 3] = image->pixels[i];
            } else {
                std::copy_n(&image->pixels[i * 4], 4, &rgba[i * 4]);
            }
        }
        const std::string name = "texture_" + std::to_string(id) + ".png";
        std::string why;
        // After a failure the id stays registered and its line is still printed, so later batches
        // can refer to it and the same image is not tried twice.
        if (!writePng(folder / name, image->width, image->height, rgba, why)) error = name + ": " + why;
        std::fprintf(file, "texture %d %s\n", id, name.c_str());
        return id;
    }

    // Prints the counts first, because the vertex and triangle rows that follow have no end mark
    // of their own.
    void meshData(int id, const MeshData& data) {
        std::fprintf(file, "mesh %d %zu %zu\n", id, data.vertices.size(), data.triangleCount());
        for (const MeshVertex& v : data.vertices) {
            const Vec3 p = mirror(v.position), n = mirror(v.normal);
            std::fprintf(file, "%.6g %.6g %.6g %.5g %.5g %.5g %.5g %.5g\n", p.x, p.y, p.z, n.x, n.y, n.z, v.uv.x, v.uv.y);
        }
        // The mirror turns the winding round: swap two corners to keep the fronts in front.
        for (std::size_t t = 0; t + 2 < data.indices.size(); t += 3)
            std::fprintf(file, "%u %u %u\n", data.indices[t], data.indices[t + 2], data.indices[t + 1]);
    }

    // Shared geometry and unit meshes live in two maps but draw ids from one sequence, the sum of
    // both sizes. With two geometries and one unit mesh written, the next id is 3. The sum must be
    // taken before the insertion, or the ids would skip one.
    int mesh(const DrawBatch& batch) {
        if (batch.geometry) {
            if (auto it = meshes.find(batch.geometry.get()); it != meshes.end()) return it->second;
            const int id = int(meshes.size() + unitMeshes.size());
            meshes.emplace(batch.geometry.get(), id);
            meshData(id, *batch.geometry);
            return id;
        }
        if (auto it = unitMeshes.find(batch.mesh); it != unitMeshes.end()) return it->second;
        const int id = int(meshes.size() + unitMeshes.size());
        unitMeshes.emplace(batch.mesh, id);
        // A key that names a known model uses that model's mesh; otherwise the shape is built from
        // the kind and the capsule's aspect.
        const Model* model = modelByNumber(batch.mesh.model);
        meshData(id, model ? *model->mesh : buildMesh(batch.mesh.kind, batch.mesh.capsuleAspect));
        return id;
    }
};

} // namespace

bool writePeerScene(const FramePacket& packet, const std::filesystem::path& folder, std::string& error) {
    // The error_code overload reports a failure as a value instead of throwing. A folder that
    // exists already is not an error.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        error = "cannot make " + folder.string() + ": " + ec.message();
        return false;
    }
    const std::filesystem::path path = folder / "scene.txt";
    Writer w;
    w.folder = folder;
    // Mode "w" empties an earlier scene.txt. Once the file is open there is no return before
    // fclose, so a new early exit below would have to close it.
    w.file = std::fopen(path.string().c_str(), "w");
    if (!w.file) {
        error = "cannot write " + path.string();
        return false;
    }
    std::FILE* f = w.file;
    std::fprintf(f, "lab-peer-scene 1\nsize %d %d\n", packet.width, packet.height);

    // lookAtLH keeps the camera's right, up and forward in the view matrix's rows.
    const Mat4& v = packet.view;
    // Matrices are indexed [column][row], so taking the same second index from three columns reads
    // one row.
    const Vec3 forward = mirror(Vec3(v[0][2], v[1][2], v[2][2])), up = mirror(Vec3(v[0][1], v[1][1], v[2][1]));
    const Vec3 eye = mirror(packet.cameraPosition);
    const Mat4& p = packet.projection;
    // p[1][1] is the cotangent of half the vertical angle: a value of 1 gives 2 * atan(1), which
    // is 90 degrees.
    const float fovY = 2 * std::atan(1 / p[1][1]) * 57.29578f;
    // Solves the depth terms of a left-handed projection with depth from -1 to 1 for its planes.
    // For near 1 and far 3, p[2][2] is 2 and p[3][2] is -3, which gives back 3 / 3 = 1 and 3 / 1 =
    // 3.
    const float nearClip = -p[3][2] / (p[2][2] + 1), farClip = -p[3][2] / (p[2][2] - 1);
    std::fprintf(f, "camera %g %g %g %g %g %g %g %g %g %g %g %g\n", eye.x, eye.y, eye.z, forward.x, forward.y,
                 forward.z, up.x, up.y, up.z, fovY, nearClip, farClip);
    const EnvironmentDesc& env = packet.environment;
    std::fprintf(f, "ambient %g %g %g %g\n", env.ambient.r, env.ambient.g, env.ambient.b, env.ambientIntensity);
    std::fprintf(f, "fog %d %g %g %g %g %g\n", env.fog ? 1 : 0, env.fogStart, env.fogEnd, env.fogColor.r, env.fogColor.g,
                 env.fogColor.b);
    std::fprintf(f, "clear %g %g %g\n", packet.clearColor.r, packet.clearColor.g, packet.clearColor.b);
    std::fprintf(f, "post %d %g %g %g %g\n", packet.post.toneMapping ? 1 : 0, packet.post.exposure, packet.post.bloom,
                 packet.post.vignette, packet.post.filmGrain);

    for (const LightRecord& l : packet.lights) {
        const Vec3 at = mirror(Vec3(l.positionRange)), along = mirror(Vec3(l.directionCone));
        // Splits the light into a colour whose brightest channel is 1 and a linear strength: (2,
        // 1, 0.5) becomes strength 2 and (1, 0.5, 0.25) before toSrgb. The floor of 1e-6 keeps a
        // black light from dividing by zero.
        const float energy = std::max({l.color.r, l.color.g, l.color.b, 1e-6f});
        // For a spot, w is the cosine of the cone's angle and cannot be below -1, so values under
        // -1.5 are free to mark an omni light.
        const bool spot = l.directionCone.w > -1.5f;
        // The clamps keep acos defined when rounding pushes a cosine just past 1. An omni light
        // prints 0 for both angles, so each light line has the same number of fields.
        std::fprintf(f, "light %s %g %g %g %g %g %g %g %g %g %g %g %g %g %d %d\n", spot ? "spot" : "omni", at.x, at.y,
                     at.z, l.positionRange.w, toSrgb(l.color.r / energy), toSrgb(l.color.g / energy),
                     toSrgb(l.color.b / energy), energy, along.x, along.y, along.z,
                     spot ? std::acos(std::clamp(l.directionCone.w, -1.0f, 1.0f)) * 57.29578f : 0.0f,
                     spot ? std::acos(std::clamp(l.coneInner.x, -1.0f, 1.0f)) * 57.29578f : 0.0f,
                     l.coneInner.y >= 0 ? 1 : 0, l.coneInner.z > 0 ? 1 : 0);
    }

    for (const DrawBatch& b : packet.batches) {
        // Skipped before the calls below, so a batch that draws nothing does not cause its mesh or
        // textures to be written.
        if (b.count == 0) continue;
        // These calls may print lines to the same file, so they run as separate statements before
        // the batch line. Inside the fprintf arguments their order would be unspecified.
        const int meshId = w.mesh(b);
        const int textureId = w.texture(b.texture);
        const int normalId = w.texture(b.normalMap);
        std::fprintf(f, "batch %d %d %d %s %g %d %u %d\n", meshId, textureId, normalId,
                     b.mapping == TextureMapping::Box ? "box" : "mesh", b.textureScale, b.blended ? 1 : 0, b.count,
                     b.mesh.kind == MeshKind::Sprite ? 1 : 0);
        // first and count select a run of packet.instances: first 10 and count 3 give 10, 11 and
        // 12. The second bound keeps the loop from reading past the array.
        for (std::uint32_t i = b.first; i < b.first + b.count && i < packet.instances.size(); ++i) {
            const InstanceRecord& r = packet.instances[i];
            const Mat4 m = mirror(r.model);
            // Godot's Transform: the basis columns, then the origin.
            std::fprintf(f, "%.6g %.6g %.6g %.6g %.6g %.6g %.6g %.6g %.6g %.6g %.6g %.6g", m[0][0], m[0][1], m[0][2],
                         m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2], m[3][0], m[3][1], m[3][2]);
            // Only the base colour is converted; alpha and emission go out as the record holds
            // them.
            std::fprintf(f, " %.4g %.4g %.4g %.4g %.4g %.4g %.4g\n", toSrgb(r.color.r), toSrgb(r.color.g),
                         toSrgb(r.color.b), r.color.a, r.emission.r, r.emission.g, r.emission.b);
        }
    }
    // The error flag stays set after a failed write, and it has to be read before fclose, after
    // which f may not be used.
    const bool written = std::ferror(f) == 0;
    std::fclose(f);
    if (!written) w.error = "cannot write " + path.string();
    if (!w.error.empty()) {
        error = w.error;
        return false;
    }
    return true;
}

} // namespace engine
