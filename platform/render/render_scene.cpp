/*
 * Keeps the drawable state of one world and turns it into a FramePacket for the GL device to draw.
 * Callers register meshes, texts, lights, cameras and environments and change them through
 * handles; meshes are sorted into buckets as they change, so identical ones already lie together
 * when a frame is built. render() calls buildPacket, which picks the camera, culls, batches opaque
 * meshes, sorts blended items by depth and selects lights, then hands the packet to the device and
 * writes screenshots that are due. Transforms and overlay lists are held by plain pointer, so they
 * must stay alive until they are removed here.
 */
#include "platform/render/render_scene.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/trace.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/render/frustum.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/screenshot.h"
#include "platform/render/stats_overlay.h"
#include "platform/ui/font.h"

namespace engine {
namespace {

// Approximates the sRGB curve with a power of 2.2: 0.5 becomes about 0.218. The clamp comes first
// because pow of a negative base with this exponent is NaN.
float toLinear(float c) { return std::pow(std::clamp(c, 0.0f, 1.0f), 2.2f); }
// The scale is applied after the conversion, so an emission or light colour may exceed 1. Alpha is
// coverage, not light, and is passed through unconverted.
Vec4 linearColor(const Color& c, float scale = 1, float alpha = 1) {
    return {toLinear(c.r) * scale, toLinear(c.g) * scale, toLinear(c.b) * scale, alpha};
}

// Smooth noise in 0..1 over time, one curve per seed.
float flickerNoise(double x, std::uint32_t seed) {
    // Hashes a whole-number position to a repeatable value; the low 16 bits over 65535 give 0..1
    // with both ends included.
    auto h = [seed](std::int64_t i) {
        std::uint32_t v = std::uint32_t(i) * 0x9e3779b1u ^ seed * 0x85ebca6bu;
        v ^= v >> 15;
        v *= 0x2c1b3c6du;
        v ^= v >> 12;
        return float(v & 0xffff) / 65535.0f;
    };
    // floor rather than a cast, so t stays in 0..1 for negative x too: -0.25 gives f = -1 and t =
    // 0.75.
    const double f = std::floor(x);
    const float t = float(x - f);
    // Smoothstep has zero slope at both ends, so the curve shows no corner where one interval
    // meets the next. t = 0.25 gives s = 0.15625.
    const float s = t * t * (3 - 2 * t);
    return h(std::int64_t(f)) + (h(std::int64_t(f) + 1) - h(std::int64_t(f))) * s;
}

constexpr int kTextPixels = 64; // glyphs are rasterised at this size, whatever the text's size in metres

// Fills the fields that opaque, blended and text batches share. The normal map and the text
// geometry are left for the caller to set afterwards.
DrawBatch batchOf(const MeshKey& mesh, const std::shared_ptr<const ImageData>& texture, float scale,
                  TextureMapping mapping, bool blended, std::uint32_t first, std::uint32_t count) {
    DrawBatch b;
    b.mesh = mesh;
    b.texture = texture;
    b.textureScale = scale;
    b.mapping = mapping;
    b.blended = blended;
    b.first = first;
    b.count = count;
    return b;
}

void fillRecord(InstanceRecord& r, const Mat4& model) {
    r.model = model;
    const glm::mat3 linear(model);
    const float det = glm::determinant(linear);
    // The inverse transpose keeps normals perpendicular to surfaces under uneven scaling. A nearly
    // flat matrix has no usable inverse, so it gets the identity: a cube of 0.001 m has a
    // determinant of 1e-9 and still passes the test, a zero scale does not.
    const glm::mat3 normal = std::abs(det) > 1e-12f ? glm::transpose(glm::inverse(linear)) : glm::mat3(1);
    for (int c = 0; c < 3; ++c) r.normal[c] = Vec4(normal[c], 0);
}

} // namespace

bool RenderScene::BucketKey::operator<(const BucketKey& b) const {
    const BucketKey& a = *this;
    if (a.blended != b.blended) return b.blended; // opaque buckets first
    if (!(a.mesh == b.mesh)) return a.mesh < b.mesh;
    // std::less gives a consistent order for pointers to unrelated objects, which the built-in <
    // does not promise.
    if (a.texture != b.texture) return std::less<const ImageData*>()(a.texture, b.texture);
    if (a.textureScale != b.textureScale) return a.textureScale < b.textureScale;
    return a.mapping < b.mapping;
}

RenderScene::RenderScene() = default;
RenderScene::~RenderScene() = default;

RenderScene* RenderScene::of(World& world) { return world.system<RenderScene>(); }

// --- meshes

MeshHandle RenderScene::addMesh(const Transform& transform, const MeshShape& shape, const MaterialDesc& material) {
    // The record's colours are set here, but its matrices stay unset until refresh() runs in the
    // next buildPacket that has a view.
    MeshEntry entry;
    entry.transform = &transform;
    entry.shape = shape;
    entry.material = material;
    const MeshHandle h = m_meshes.add(std::move(entry));
    // Work goes on with the stored entry, not the local one that was moved from: place() writes
    // the bucket and slot into it and needs the index from the handle.
    MeshEntry& m = *m_meshes.get(h);
    m.record.color = linearColor(material.color, 1, material.color.a);
    m.record.emission = linearColor(material.emission, std::max(material.emissionIntensity, 0.0f));
    place(h.index, m);
    return h;
}

void RenderScene::setShape(MeshHandle handle, const MeshShape& shape) {
    MeshEntry* m = m_meshes.get(handle);
    if (!m) return;
    // Must come before place(), which overwrites the bucket and slot that unplace() uses to find
    // the old position.
    unplace(*m);
    m->shape = shape;
    // The transform's version does not move when only the shape changes, so this flag is what
    // makes refresh() rebuild the matrix.
    m->shapeChanged = true;
    place(handle.index, *m);
}

// Texture, texture scale, mapping and alpha are part of the bucket key, so the mesh is placed
// anew. The colours are written straight away because refresh() only touches matrices and bounds.
void RenderScene::setMaterial(MeshHandle handle, const MaterialDesc& material) {
    MeshEntry* m = m_meshes.get(handle);
    if (!m) return;
    unplace(*m);
    m->material = material;
    m->record.color = linearColor(material.color, 1, material.color.a);
    m->record.emission = linearColor(material.emission, std::max(material.emissionIntensity, 0.0f));
    place(handle.index, *m);
}

void RenderScene::removeMesh(MeshHandle handle) {
    // The bucket must drop the index while the entry still exists; otherwise buildPacket would
    // look up a removed mesh.
    if (MeshEntry* m = m_meshes.get(handle)) unplace(*m);
    m_meshes.remove(handle);
}

// Settings that do not affect the drawing are reset to fixed values in the key, so they cannot
// split a batch: two untextured boxes with texture scales 2 and 3 land in the same bucket.
void RenderScene::place(std::uint32_t index, MeshEntry& m) {
    BucketKey key;
    key.mesh.model = m.shape.model;
    key.mesh.kind = m.shape.model ? MeshKind::Box : m.shape.kind;
    key.mesh.capsuleAspect = !m.shape.model && m.shape.kind == MeshKind::Capsule ? capsuleAspectOf(m.shape.size) : 0;
    key.texture = m.material.texture.get();
    key.textureScale = m.material.texture ? m.material.textureScale : 1;
    key.mapping = m.material.texture ? m.material.mapping : TextureMapping::Box;
    key.blended = m.material.color.a < 1 || m.shape.kind == MeshKind::Sprite; // soft edges blend
    // The new index is the size before the push below. Buckets are emptied but not erased, so
    // indices held in m_bucketOf and in the mesh entries stay valid.
    auto [it, added] = m_bucketOf.try_emplace(key, std::uint32_t(m_buckets.size()));
    if (added) m_buckets.push_back({key, m.material.texture, m.material.normalMap, {}});
    Bucket& b = m_buckets[it->second];
    if (!b.texture) b.texture = m.material.texture; // a bucket emptied earlier may have let go of it
    if (!b.normalMap) b.normalMap = m.material.normalMap;
    m.bucket = it->second;
    m.bucketSlot = std::uint32_t(b.meshes.size());
    b.meshes.push_back(index);
}

// Removes in constant time by moving the last index into the gap: taking 7 out of {4, 7, 9} leaves
// {4, 9}, and mesh 9 now records slot 1. If the mesh is itself the last one, it is written over
// itself and then popped. Order inside a bucket therefore carries no meaning.
void RenderScene::unplace(MeshEntry& m) {
    Bucket& b = m_buckets[m.bucket];
    const std::uint32_t moved = b.meshes.back();
    b.meshes[m.bucketSlot] = moved;
    m_meshes.at(moved).bucketSlot = m.bucketSlot;
    b.meshes.pop_back();
    // An empty bucket stays in the list, so it gives up its shared images here; otherwise it would
    // keep an unused texture in memory.
    if (b.meshes.empty()) {
        b.texture.reset();
        b.normalMap.reset();
    }
}

// Recomputes matrix and bounds only when the transform's version or the shape has changed, so a
// mesh that stands still costs one comparison a frame.
void RenderScene::refresh(MeshEntry& m) {
    const std::uint64_t version = m.transform->version();
    if (version == m.version && !m.shapeChanged) return;
    m.version = version;
    m.shapeChanged = false;
    // A size of zero would make the matrix singular; the floor of 0.1 mm keeps every axis.
    Vec3 size = glm::max(m.shape.size, Vec3(1e-4f));
    // A plane's y size is ignored; 1 leaves that axis of the matrix unscaled.
    if (m.shape.kind == MeshKind::Plane && !m.shape.model) size.y = 1;
    // Read from right to left: scale, then offset, then the object's transform. The offset is thus
    // in the object's own units and does not grow with the size.
    const Mat4 model = m.transform->localToWorld() * glm::translate(Mat4(1), m.shape.offset) * glm::scale(Mat4(1), size);
    fillRecord(m.record, model);
    m.centre = Vec3(model[3]);
    // Half the diagonal of the scaled unit box, from the lengths of the matrix columns: a 2 x 3 x
    // 6 box gives 0.5 * 7 = 3.5.
    m.radius = 0.5f * std::sqrt(glm::dot(Vec3(model[0]), Vec3(model[0])) + glm::dot(Vec3(model[1]), Vec3(model[1])) +
                                glm::dot(Vec3(model[2]), Vec3(model[2])));
}

// --- text

TextHandle RenderScene::addText(const Transform& transform, const TextDesc& text) {
    // No glyphs are placed yet; layout() does that when the text is first drawn or asked for
    // through textGeometry().
    TextEntry e;
    e.transform = &transform;
    e.desc = text;
    return m_texts.add(std::move(e));
}

void RenderScene::setText(TextHandle handle, const TextDesc& text) {
    if (TextEntry* e = m_texts.get(handle)) {
        e->desc = text;
        e->dirty = true;
    }
}

void RenderScene::removeText(TextHandle handle) { m_texts.remove(handle); }

// Lays the text out on demand, so the result is current without building a frame. The entry owns
// the geometry, and a later layout replaces it, so the pointer should not be kept. Null for a
// handle that no longer exists.
const MeshData* RenderScene::textGeometry(TextHandle handle) {
    TextEntry* e = m_texts.get(handle);
    if (!e) return nullptr;
    layout(*e);
    return e->geometry.get();
}

void RenderScene::layout(TextEntry& t) {
    const std::uint64_t generation = Fonts::generation();
    // Rebuilds after a new description, after a change of the fonts' generation, or when the atlas
    // has changed height: texture coordinates are divided by the atlas size, so old ones would
    // point at the wrong glyphs.
    if (!t.dirty && t.fontGeneration == generation && (!t.atlas || t.atlas->height == t.atlasHeight)) return;
    t.dirty = false;
    t.fontGeneration = generation;
    // Travels with the batch as geometryVersion, marking the geometry as new.
    ++t.version;
    const TextDesc& d = t.desc;
    std::vector<TextRun> runs(1);
    runs[0].text = decodeUtf8(d.text);
    runs[0].bold = d.bold;
    TextLayoutOptions options;
    options.pixelSize = kTextPixels;
    const TextLayout layout = layoutText(Fonts::shared(), runs, options);
    // Logged only when the font goes from found to missing, so repeated layouts do not repeat the
    // error.
    if (layout.fontMissing && !t.fontMissing) {
        const std::string why = Fonts::shared().error(d.bold ? FontStyle::Bold : FontStyle::Regular);
        log::error(t.transform->gameObject().path(), ": TextMesh \"", d.text, "\" is not drawn: ",
                   why.empty() ? "no font" : why);
    }
    t.fontMissing = layout.fontMissing;
    // Fresh geometry each time rather than an edit in place, because the last packet's batch may
    // still share the old one.
    auto geometry = std::make_shared<MeshData>();
    t.atlas.reset();
    t.atlasHeight = 0;
    const float scale = std::max(d.fontSize, 1e-4f) / float(kTextPixels); // metres per pixel
    // The anchor is read as a 3 x 3 grid: value 5 gives column 2 and row 1, the right edge at mid
    // height. Column 0 starts lines at the origin, and row 0 hangs the text below it.
    const int column = int(d.anchor) % 3, row = int(d.anchor) / 3;
    const float top = row == 0 ? 0 : row == 1 ? layout.size.y * 0.5f : layout.size.y;
    // Inverted extremes, so the first glyph sets both corners. Without any glyph they stay
    // inverted, which is why centre and radius below test for empty vertices.
    Vec3 lo(1e9f), hi(-1e9f);
    for (const PlacedGlyph& g : layout.glyphs) {
        if (!g.atlas) continue;
        // One atlas per text: a text is one style, so its glyphs share one.
        if (!t.atlas) {
            t.atlas = g.atlas->image();
            t.atlasHeight = t.atlas->height;
        }
        if (g.atlas->image() != t.atlas) continue;
        const float lineWidth = layout.lineWidths[std::size_t(g.line)];
        // Alignment uses each line's own width, so the lines of a centred text are centred one by
        // one.
        const float left = column == 0 ? 0 : column == 1 ? -lineWidth * 0.5f : -lineWidth;
        const Vec2 size = g.max - g.min;
        const Vec2 atlasSize = g.atlas->imageSize();
        const Vec2 uv0 = Vec2(float(g.atlasX), float(g.atlasY)) / atlasSize;
        const Vec2 uv1 = (Vec2(float(g.atlasX), float(g.atlasY)) + size) / atlasSize;
        const float x0 = (left + g.min.x) * scale, x1 = (left + g.max.x) * scale;
        const float y0 = (top - g.min.y) * scale, y1 = (top - g.max.y) * scale; // pixels run down, y up
        const Vec3 n{0, 0, -1}; // read from in front: the side towards -z
        const auto first = std::uint32_t(geometry->vertices.size());
        geometry->vertices.push_back({{x0, y0, 0}, n, {uv0.x, uv0.y}});
        geometry->vertices.push_back({{x1, y0, 0}, n, {uv1.x, uv0.y}});
        geometry->vertices.push_back({{x1, y1, 0}, n, {uv1.x, uv1.y}});
        geometry->vertices.push_back({{x0, y1, 0}, n, {uv0.x, uv1.y}});
        // Clockwise seen from -z, the way the renderer keeps front faces.
        for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) geometry->indices.push_back(first + i);
        // After the flip y1 is the lower edge and y0 the upper, hence the mixed corners.
        lo = glm::min(lo, Vec3(x0, y1, 0));
        hi = glm::max(hi, Vec3(x1, y0, 0));
    }
    t.geometry = geometry;
    t.centre = geometry->vertices.empty() ? Vec3(0) : (lo + hi) * 0.5f;
    t.radius = geometry->vertices.empty() ? 0 : glm::length(hi - lo) * 0.5f;
}

// --- lights, cameras, environment

LightHandle RenderScene::addLight(const Transform& transform, const LightDesc& light) {
    // The growing seed gives each light its own flicker curve, so lamps with equal settings do not
    // dip together.
    return m_lights.add({&transform, light, ++m_lightSeed});
}

void RenderScene::setLight(LightHandle handle, const LightDesc& light) {
    if (LightEntry* l = m_lights.get(handle)) l->desc = light;
}

void RenderScene::removeLight(LightHandle handle) { m_lights.remove(handle); }

CameraHandle RenderScene::addCamera(const Transform& transform, const CameraDesc& camera) {
    return m_cameras.add({&transform, camera, ++m_order});
}

void RenderScene::setCamera(CameraHandle handle, const CameraDesc& camera) {
    if (CameraEntry* c = m_cameras.get(handle)) c->desc = camera;
}

void RenderScene::removeCamera(CameraHandle handle) { m_cameras.remove(handle); }

EnvironmentHandle RenderScene::addEnvironment(const EnvironmentDesc& environment) {
    return m_environments.add({environment, ++m_order});
}

void RenderScene::setEnvironment(EnvironmentHandle handle, const EnvironmentDesc& environment) {
    if (EnvironmentEntry* e = m_environments.get(handle)) e->desc = environment;
}

void RenderScene::removeEnvironment(EnvironmentHandle handle) { m_environments.remove(handle); }

// The environment added last wins; removing it brings back the one before. With none left, a
// static default is returned, so the reference is valid either way. The const_cast only serves to
// call forEach, and the callback changes nothing.
const EnvironmentDesc& RenderScene::environment() const {
    static const EnvironmentDesc fallback;
    const EnvironmentEntry* best = nullptr;
    const_cast<RenderScene*>(this)->m_environments.forEach([&](std::uint32_t, EnvironmentEntry& e) {
        if (!best || e.order > best->order) best = &e;
    });
    return best ? best->desc : fallback;
}

// The highest depth wins, and among equal depths the camera added last. Null when there is no
// camera.
const RenderScene::CameraEntry* RenderScene::mainCamera() const {
    const CameraEntry* best = nullptr;
    const_cast<RenderScene*>(this)->m_cameras.forEach([&](std::uint32_t, CameraEntry& c) {
        if (!best || c.desc.depth > best->desc.depth || (c.desc.depth == best->desc.depth && c.order > best->order))
            best = &c;
    });
    return best;
}

// One list per layer: a second call replaces the first, and null takes the layer away. The list is
// read anew for each packet, so its owner may change it between frames.
void RenderScene::setOverlay(int layer, const DrawList2D* list) {
    if (list)
        m_overlays[layer] = list;
    else
        m_overlays.erase(layer);
}

// --- the frame

const FramePacket& RenderScene::buildPacket(int width, int height, double time) {
    // The packet is a member reused from frame to frame, so its reference is good only until the
    // next call. Whatever is collected per frame must be reset here. The camera matrices are not:
    // without a view they keep old values, so check hasCamera first.
    FramePacket& p = m_packet;
    p.width = width;
    p.height = height;
    p.instances.clear();
    p.batches.clear();
    p.lights.clear();
    p.shadowSlots.clear();
    p.shadowViews.clear();
    p.shadowBatches.clear();
    p.shadowCasters.clear();
    p.overlays.clear();
    p.time = time;
    p.post = {};
    p.glowing = false;
    p.culled = 0;
    p.environment = environment();
    p.screenEffects = m_screenEffects;
    p.renderScale = m_renderScale;
    const EnvironmentDesc& env = p.environment;
    const CameraEntry* camera = mainCamera();
    // An empty target would divide by zero in the aspect ratio, and a covered view would be drawn
    // for nothing. In these cases only the overlays go into the packet, over black.
    p.hasCamera = camera != nullptr && width > 0 && height > 0 && !viewCovered(width, height);
    if (p.hasCamera) {
        const CameraDesc& c = camera->desc;
        const Vec3 eye = camera->transform->position();
        const Quat rotation = camera->transform->rotation();
        p.cameraPosition = eye;
        p.view = glm::lookAtLH(eye, eye + rotation * kForward, rotation * kUp);
        // The clamps here and on the clip distances keep the projection finite: an angle strictly
        // between 0 and 180 degrees, near above 0 and far beyond near. worldToScreen repeats them
        // and must be changed along with them.
        const float fov = glm::radians(std::clamp(c.fieldOfView, 1.0f, 179.0f));
        const float nearClip = std::max(c.nearClip, 1e-3f);
        const float farClip = std::max(c.farClip, nearClip * 1.001f);
        p.projection = glm::perspectiveLH(fov, float(width) / float(height), nearClip, farClip);
        p.viewProjection = p.projection * p.view;
        p.post = c.post;
        p.clearColor = env.fog ? env.fogColor : c.background;
        p.clearColor.a = 1;

        const Frustum frustum(p.viewProjection);
        const float fogEnd = env.fog ? std::max(env.fogEnd, env.fogStart + 1e-3f) : 0;
        const Vec3 viewAxis = rotation * kForward;
        m_blended.clear();
        for (std::uint32_t bi = 0; bi < m_buckets.size(); ++bi) {
            Bucket& b = m_buckets[bi];
            if (b.meshes.empty()) continue;
            // A batch is a range of p.instances, so a bucket's visible records must follow one
            // another. Blended buckets add nothing here, leaving count at 0 and making no batch.
            const auto first = std::uint32_t(p.instances.size());
            for (std::uint32_t index : b.meshes) {
                MeshEntry& m = m_meshes.at(index);
                // Must precede the culling, which reads the centre and radius refreshed here.
                refresh(m);
                // Beyond the end of the fog a surface is the fog's colour, like the background.
                const bool fogged = env.fog && glm::distance(m.centre, eye) - m.radius > fogEnd;
                // The nearest point of the bounding sphere decides: with fog ending at 50, a
                // centre at 52 with radius 3 is still drawn, since 49 lies within it.
                if (fogged || !frustum.sees(m.centre, m.radius)) {
                    ++p.culled;
                    continue;
                }
                // Depth is measured along the view axis, not as distance from the eye. The flag
                // tells the sorted loop whether the index belongs to a text or a mesh.
                if (b.key.blended)
                    m_blended.push_back({glm::dot(m.centre - eye, viewAxis), index, false});
                else
                    p.instances.push_back(m.record);
            }
            const auto count = std::uint32_t(p.instances.size()) - first;
            if (count > 0) {
                p.batches.push_back(batchOf(b.key.mesh, b.texture, b.key.textureScale, b.key.mapping, false, first, count));
                if (b.key.mapping == TextureMapping::Box) p.batches.back().normalMap = b.normalMap;
            }
        }
        appendDecals(frustum, eye, fogEnd);
        // Texts: laid out if they changed, culled like meshes, drawn blended (glyph edges).
        m_texts.forEach([&](std::uint32_t index, TextEntry& t) {
            layout(t);
            if (!t.geometry || t.geometry->indices.empty()) return;
            const Mat4& model = t.transform->localToWorld();
            const Vec3 centre = Vec3(model * Vec4(t.centre, 1));
            // The longest axis scales the radius, so the sphere still encloses a text stretched
            // one way: scale (1, 3, 1) turns radius 2 into 6.
            const float scale = std::max({glm::length(Vec3(model[0])), glm::length(Vec3(model[1])), glm::length(Vec3(model[2]))});
            const float radius = t.radius * scale;
            if ((env.fog && glm::distance(centre, eye) - radius > fogEnd) || !frustum.sees(centre, radius)) {
                ++p.culled;
                return;
            }
            m_blended.push_back({glm::dot(centre - eye, viewAxis), index, true});
        });
        // Blended things back to front; neighbours from one mesh bucket still share a call.
        std::sort(m_blended.begin(), m_blended.end(), [](const Blended& a, const Blended& b) { return a.depth > b.depth; });
        for (const Blended& item : m_blended) {
            if (item.text) {
                TextEntry& t = m_texts.at(item.index);
                InstanceRecord r;
                fillRecord(r, t.transform->localToWorld());
                r.color = linearColor(t.desc.color, 1, t.desc.color.a);
                r.emission = linearColor(t.desc.emission, std::max(t.desc.emissionIntensity, 0.0f));
                // The batch starts at the current instance count, so it must be made before its
                // record is pushed. Each text has its own geometry and so its own batch.
                DrawBatch batch = batchOf({}, t.atlas, 1, TextureMapping::Mesh, true, std::uint32_t(p.instances.size()), 1);
                batch.geometry = t.geometry;
                batch.geometryVersion = t.version;
                p.batches.push_back(std::move(batch));
                p.instances.push_back(r);
                continue;
            }
            const MeshEntry& m = m_meshes.at(item.index);
            const Bucket& b = m_buckets[m.bucket];
            // Only the last batch may grow, because merging further back would break the depth
            // order. Meshes sorted as A A B A give three batches of 2, 1 and 1. A text in between
            // also ends the run.
            if (!p.batches.empty() && p.batches.back().blended && !p.batches.back().geometry &&
                p.batches.back().mesh == b.key.mesh && p.batches.back().texture == b.texture &&
                p.batches.back().textureScale == b.key.textureScale && p.batches.back().mapping == b.key.mapping) {
                ++p.batches.back().count;
            } else {
                p.batches.push_back(batchOf(b.key.mesh, b.texture, b.key.textureScale, b.key.mapping, true,
                                            std::uint32_t(p.instances.size()), 1));
            }
            p.instances.push_back(m.record);
        }
        // Needs the view-projection, camera position and environment set above.
        selectLights(time);
        planShadows();
        // Only opaque draws write the glow (blended ones keep what lies beneath), so a frame
        // whose only emissive things are blended has no glow to make.
        for (const DrawBatch& b : p.batches) {
            if (b.blended) continue;
            for (std::uint32_t i = b.first; i < b.first + b.count && !p.glowing; ++i) {
                const Vec4& e = p.instances[i].emission;
                // The sum is enough, since clamped colours and intensities leave no negative parts
                // to cancel out.
                p.glowing = e.r + e.g + e.b > 0;
            }
            if (p.glowing) break;
        }
    } else {
        p.clearColor = Color{0, 0, 0, 1};
    }
    for (const auto& [layer, list] : m_overlays) p.overlays.push_back(list);
    // Added last, after the layers. The numbers shown belong to the frame drawn before, as
    // render() stores new ones only after drawing.
    if (m_showStats) {
        buildStatsOverlay();
        p.overlays.push_back(&m_statsList);
    }
    return p;
}

// Scanning every pixel is slow, so the answer is cached per image and renewed when its version
// changes; code that edits pixels must change the version. Images without four channels, or with
// too few pixels, count as not opaque, which at worst means drawing a hidden view.
bool RenderScene::opaque(const ImageData& image) {
    auto [it, added] = m_opacity.try_emplace(&image, Opacity{0, false});
    if (!added && it->second.version == image.version) return it->second.opaque;
    bool all = image.channels == 4 && image.width > 0 && image.height > 0 &&
               image.pixels.size() >= std::size_t(image.width) * std::size_t(image.height) * 4;
    for (std::size_t i = 3; all && i < image.pixels.size(); i += 4) all = image.pixels[i] == 255;
    it->second = {image.version, all};
    return all;
}

// A single quad has to cover the whole target; two halves side by side do not count. The pixel
// scan in opaque() comes last, after the cheap tests.
bool RenderScene::viewCovered(int width, int height) {
    // A loading screen, a title or a full-screen fade at full black: nothing of the view shows.
    for (const auto& [layer, list] : m_overlays)
        for (const Quad2D& q : list->quads)
            if (q.color.a >= 1 && q.min.x <= 0 && q.min.y <= 0 && q.max.x >= float(width) && q.max.y >= float(height) &&
                (!q.image || opaque(*q.image)))
                return true;
    return false;
}

// Picks at most kMaxLights lights and writes them to p.lights, with their pool indices in
// m_frameLights at the same positions.
void RenderScene::selectLights(double time) {
    FramePacket& p = m_packet;
    const Frustum frustum(p.viewProjection);
    const EnvironmentDesc& env = p.environment;
    m_lightOrder.clear();
    m_frameLights.clear();
    m_lights.forEach([&](std::uint32_t index, LightEntry& l) {
        const LightDesc& d = l.desc;
        if (d.intensity <= 0 || d.range <= 0) return;
        const Vec3 pos = l.transform->position();
        const float distance = glm::distance(pos, p.cameraPosition);
        if (env.fog && distance - d.range > env.fogEnd) return;
        if (!frustum.sees(pos, d.range)) return;
        // Nearest first: the light whose reach is closest to the camera matters most.
        m_lightOrder.emplace_back(std::max(0.0f, distance - d.range), index);
    });
    // Every light whose range reaches the camera has key 0, so ties are common: range 10 at
    // distance 4 and range 20 at distance 15 both give 0, and the brighter goes first.
    std::sort(m_lightOrder.begin(), m_lightOrder.end(), [this](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        return m_lights.at(a.second).desc.intensity > m_lights.at(b.second).desc.intensity;
    });
    for (const auto& [reachDistance, index] : m_lightOrder) {
        if (int(p.lights.size()) == kMaxLights) break;
        const LightEntry& l = m_lights.at(index);
        const LightDesc& d = l.desc;
        float intensity = d.intensity;
        if (d.flicker > 0) {
            const float n = flickerNoise(time * std::max(d.flickerRate, 0.0f), l.seed);
            // The light is steady while the noise is below 0.55 and dips fully from 0.8 up. Noise
            // 0.675 gives a dip of 0.5, which with flicker 0.6 leaves 70 % of the intensity.
            const float dip = std::clamp((n - 0.55f) / 0.25f, 0.0f, 1.0f);
            intensity *= 1 - std::clamp(d.flicker, 0.0f, 1.0f) * dip;
        }
        LightRecord r;
        r.positionRange = Vec4(l.transform->position(), d.range);
        r.color = linearColor(d.color, intensity);
        if (d.kind == LightKind::Spot) {
            // spotAngle is the full cone, so a 60 degree spot has half = 30; softness 0.5 then
            // puts the inner edge at 15 degrees.
            const float half = glm::radians(std::clamp(d.spotAngle, 1.0f, 170.0f)) * 0.5f;
            const float inner = half * (1 - std::clamp(d.spotSoftness, 0.0f, 1.0f));
            r.directionCone = Vec4(glm::normalize(l.transform->forward()), std::cos(half));
            // The small margin keeps the inner cosine above the outer one even at softness 0, so
            // the fade between them never has zero width.
            r.coneInner = Vec4(std::max(std::cos(inner), std::cos(half) + 1e-4f), -1, d.beam ? 1 : 0, 0);
        } else {
            // A point light has no cone: -2 is below any cosine, so no direction can fall outside
            // it.
            r.directionCone = Vec4(0, 0, 1, -2);
            r.coneInner = Vec4(-1, -1, 0, 0);
        }
        p.lights.push_back(r);
        m_frameLights.push_back(index);
    }
}

// Gives pixels from the top left. Points beside the view still return a position, beyond the
// target's edges; only a missing camera, an empty target or a point not in front of the eye gives
// nullopt.
std::optional<Vec2> RenderScene::worldToScreen(Vec3 point, int width, int height) const {
    const CameraEntry* camera = mainCamera();
    if (!camera || width <= 0 || height <= 0) return std::nullopt;
    const Vec3 eye = camera->transform->position();
    const Quat rotation = camera->transform->rotation();
    const Mat4 view = glm::lookAtLH(eye, eye + rotation * kForward, rotation * kUp);
    const float nearClip = std::max(camera->desc.nearClip, 1e-3f);
    const Mat4 projection =
        glm::perspectiveLH(glm::radians(std::clamp(camera->desc.fieldOfView, 1.0f, 179.0f)), float(width) / float(height),
                           nearClip, std::max(camera->desc.farClip, nearClip * 1.001f));
    const Vec4 clip = projection * view * Vec4(point, 1);
    // In this projection w is the depth along the view axis. At or behind the eye the division
    // would blow up or mirror the point.
    if (clip.w <= 1e-6f) return std::nullopt;
    const Vec3 ndc = Vec3(clip) / clip.w;
    // y is flipped because it runs up in clip space and down on screen: (0.5, 0.5) on 800 x 600
    // becomes (600, 150).
    return Vec2((ndc.x * 0.5f + 0.5f) * float(width), (0.5f - ndc.y * 0.5f) * float(height));
}

void RenderScene::requestScreenshot(double time, std::filesystem::path file) {
    m_shots.push_back({time, std::move(file)});
    // render() looks only at the front, so the list stays sorted by time; the stable sort keeps
    // requests for the same moment in the order they came.
    std::stable_sort(m_shots.begin(), m_shots.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
}

// The device is borrowed, not owned. While it is null, render() draws nothing.
void RenderScene::attachDevice(GlRenderer* device, const RenderTarget& target) {
    m_device = device;
    m_target = target;
}

void RenderScene::setTarget(const RenderTarget& target) { m_target = target; }

void RenderScene::setRenderScale(float scale) {
    // NaN would pass through clamp unchanged, so values that are not finite fall back to full
    // size.
    m_renderScale = std::isfinite(scale) ? std::clamp(scale, kMinRenderScale, 1.0f) : 1.0f;
}

void RenderScene::buildStatsOverlay() {
    m_statsList.clear();
    appendStatsText(m_statsList, m_stats, Vec2(8, 8));
}

void RenderScene::render() {
    // Cleared before the early returns, so it tells whether this very call drew.
    m_drew = false;
    if (!m_device) return;
    const double time = world().time().time();
    // Shots run on the clock of --seconds and input scripts, which a pause menu does not stop.
    const double runTime = world().time().unscaledTime();
    // The tolerance lets a shot through when summed frame times end a hair short of its moment. A
    // due shot forces a draw even when nothing is being presented.
    const bool shotDue = !m_shots.empty() && m_shots.front().time <= runTime + 1e-9;
    if (!m_presenting && !shotDue) return;

    const auto start = std::chrono::steady_clock::now();
    const FramePacket& packet = buildPacket(m_target.width, m_target.height, time);
    FrameStats stats = m_device->draw(packet, m_target);
    // Stopped before the screenshots, so reading back pixels and writing files does not count as
    // frame time.
    stats.cpuMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    m_stats = stats;
    m_totalCpuMs += stats.cpuMs;
    ++m_framesDrawn;
    m_drew = true;
    if (shotDue) takeScreenshots(runTime);
}

void RenderScene::takeScreenshots(double time) {
    // One read serves all shots due now, and it must follow the draw.
    const std::vector<std::uint8_t> pixels = m_device->readPixels(m_target);
    while (!m_shots.empty() && m_shots.front().time <= time + 1e-9) {
        // Copied because the erase below destroys the entry while the file name is still needed.
        // The request is gone even if writing fails, so it is not tried again.
        const PendingShot shot = m_shots.front();
        m_shots.erase(m_shots.begin());
        std::string error;
        if (writePng(shot.file, m_target.width, m_target.height, pixels, error)) {
            trace::emit("screenshot", shot.file.string());
            log::info("screenshot ", shot.file.string(), " (", m_target.width, "x", m_target.height, ")");
        } else {
            log::error("cannot write the screenshot ", shot.file.string(), ": ", error);
        }
    }
}

} // namespace engine
