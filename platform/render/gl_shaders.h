/*
 * Holds the GLSL text for two pairs of programs: one places instanced meshes and sprites and
 * lights them pixel by pixel, the other draws flat quads given in pixels, tinted by an image. The
 * capitalised switches and counts (MAPPING, SPRITE, LIGHTS_ALL, SHADOW_SLOTS, IMAGES and so on)
 * are used but not declared in these strings, so their definitions must stand ahead of the text
 * when it is compiled. Attribute locations and uniform names are a contract with the C++ side,
 * which sets arrays by number and uniforms by name. Light order is part of it too, since one index
 * reaches a light's colour, cone and shadow entry.
 */
#pragma once
// Shader sources shared by GLES 3.0 and desktop GL 3.3 core; the renderer puts the #version
// line (and precision for GLES) in front. Colours are lit in linear light and written back
// with a 2.2 gamma.

namespace engine::shaders {

// Instance columns at locations 3 to 6 are the model matrix, laid out as drawShadows feeds them.
// Box mapping multiplies the position by the column lengths: at aPosition.x = 0.5 on a box scaled
// to 4 along x, p.x is 2, so u is 2 * uTextureScale. The tests for t and b must pick the same axis
// as the one for uv, ties included, or the relief would lean the wrong way. A sprite takes only
// centre, width and height from the matrix, so its rotation is lost, and its raw uv is restored
// last because the fragment shader measures the round spot from (0.5, 0.5).
inline constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
layout(location = 7) in vec4 iNormal0;
layout(location = 8) in vec4 iNormal1;
layout(location = 9) in vec4 iNormal2;
layout(location = 10) in vec4 iColor;
layout(location = 11) in vec4 iEmission;

uniform mat4 uViewProjection;
uniform float uTextureScale;
// MAPPING 0: box mapping in metres, 1: the mesh's uv; SPRITE 1: a quad turned to face the
// camera. Like the fragment shader's, fixed when the program is built for a kind of batch.
uniform vec3 uCameraRight;
uniform vec3 uCameraUp;

out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec3 vEmission;
out vec3 vTangent;   // world directions of growing u and v (box mapping)
out vec3 vBitangent;
// The depth pre-pass draws the same positions with the shadow views' program: bit for bit.
invariant gl_Position;

void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    vNormal = mat3(iNormal0.xyz, iNormal1.xyz, iNormal2.xyz) * aNormal;
    if (SPRITE == 1) {
        world = vec4(iModel3.xyz + uCameraRight * (aPosition.x * length(iModel0.xyz)) +
                     uCameraUp * (aPosition.y * length(iModel1.xyz)), 1.0);
        vNormal = cross(uCameraUp, uCameraRight); // towards the camera
    }
    vWorld = world.xyz;
    if (MAPPING == 0) {
        // Project along the mesh's own dominant axis, in metres, so texels keep their size
        // however the box is stretched, and follow it when it moves.
        vec3 size = vec3(length(iModel0.xyz), length(iModel1.xyz), length(iModel2.xyz));
        vec3 p = aPosition * size;
        vec3 n = abs(aNormal);
        vec2 uv = (n.x >= n.y && n.x >= n.z) ? vec2(p.z, -p.y) : ((n.y >= n.z) ? p.xz : vec2(p.x, -p.y));
        vUv = uv * uTextureScale;
        vec3 t = (n.x >= n.y && n.x >= n.z) ? vec3(0.0, 0.0, 1.0) : vec3(1.0, 0.0, 0.0);
        vec3 b = (n.y > n.x && n.y >= n.z) ? vec3(0.0, 0.0, 1.0) : vec3(0.0, -1.0, 0.0);
        vTangent = mat3(model) * t;
        vBitangent = mat3(model) * b;
    } else {
        vUv = aUv * uTextureScale;
        vTangent = vec3(1.0, 0.0, 0.0);
        vBitangent = vec3(0.0, 1.0, 0.0);
    }
    if (SPRITE == 1) vUv = aUv;
    vColor = iColor;
    vEmission = iEmission.rgb;
    gl_Position = uViewProjection * world;
}
)";

// The normal is flipped towards the viewer before the relief is applied, as the relief is built
// around it. Attenuation, for range 4 at distance 2: the window is 1 - 0.5^4 = 0.9375, squared
// 0.879, over 1 + 4 gives 0.176, or 0.110 for a beam, which divides by 4 + 4. Point light faces
// lie in three columns and two rows of the quarter, so face 4 is column 1, row 1; the views drawn
// must use the same layout. In the shadow filter, f = 0.25 weighs the two lookups 0.583 and 0.417,
// which sum to 1, so a fully lit spot stays at 1.
inline constexpr const char* kMeshFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec3 vEmission;
in vec3 vTangent;
in vec3 vBitangent;

uniform vec3 uCameraPosition;
uniform vec3 uAmbient;   // linear
uniform vec3 uFogColor;  // linear
uniform vec3 uFog;       // start, end (m), 1 on / 0 off
// The frame's lights come in five groups, their ends fixed when the program is built (see
// main()): beams with a shadow, other spots with one, point lights with one, beams without,
// the rest.
uniform vec4 uLightPositionRange[MAX_LIGHTS];
uniform vec4 uLightColor[MAX_LIGHTS];
uniform vec4 uLightDirectionCone[MAX_LIGHTS]; // w: cos of the outer half-angle, -2 for a point
uniform vec2 uLightConeInner[MAX_LIGHTS]; // x: cos of the inner half-angle, y: a beam's 1 / half-angle
uniform sampler2D uTexture;
// The kind of batch, fixed when the program is built for it (GlRenderer::meshProgram), so each
// program holds only the work its kind of batch needs. TEXTURED, MAPPING, SPRITE, SOFT_SPRITES,
// NORMAL_MAPPED, LINEAR_OUTPUT (linear light for the pass after the view, emission in alpha)
// and BLENDING (blended batches keep their alpha for the blend; alpha writes are off): 0 or 1.
// Soft sprites: the opaque view's depth, copied before the blended meshes, so smoke and gas
// fade where they near a wall or the floor instead of being cut along it.
uniform highp sampler2D uSceneDepth;
uniform vec4 uDepthSolve; // projection [2][2], [3][2], [2][3], [3][3]: depth back to distance
uniform vec2 uViewSize;   // pixels
uniform sampler2D uNormalMap;
// Shadows: each shadowed light (the first LIGHTS_POINT_SHADOWED, by light) owns a quarter of
// one depth atlas, a point light six tiles of it. A spot reaches its quarter through a matrix
// from world to atlas uv and depth; a point light's faces differ only by which axis they look
// along, so its offset from the light is turned to the face's axes in place and projected by
// three numbers, with no matrix to pick per pixel.
uniform highp sampler2DShadow uShadowAtlas;
uniform mat4 uShadowMatrix[SHADOW_SLOTS];
uniform vec4 uShadowBias[SHADOW_SLOTS]; // x: normal offset per metre from the light, y: texel size in uv, zw: the quarter's corner
uniform vec3 uShadowFace[SHADOW_SLOTS]; // a point light's faces: x uv per unit of slope, y + z / distance: depth

layout(location = 0) out vec4 fragColor;

// Distance along the view of a depth-buffer value.
float viewDistance(float depth) {
    float ndc = depth * 2.0 - 1.0;
    return abs((uDepthSolve.y - ndc * uDepthSolve.w) / (ndc * uDepthSolve.z - uDepthSolve.x));
}

// A flashlight's beam across its cone (c: cos of the angle off the axis, inverseHalf: 1 over
// the half cone in radians, worked out once a frame): a hot centre over a soft spill that fades
// to nothing at the edge, and a faint ring where a reflector's lip would throw one.
float beamProfile(float c, float inverseHalf) {
    float t = acos(clamp(c, -1.0, 1.0)) * inverseHalf;
    if (t >= 1.0) return 0.0;
    float hot = exp(-t * t * 11.0);
    float spill = 1.0 - smoothstep(0.25, 1.0, t);
    float ring = exp(-(t - 0.62) * (t - 0.62) * 300.0);
    return 0.85 * hot + 0.45 * spill * spill + 0.3 * ring;
}

float shadowFactor(int light, bool point, vec3 world, vec3 normal, vec3 lightPosition, float distance, float ndl) {
    vec3 fromLight = world - lightPosition;
    // Pushed off the surface by about a texel (more at grazing light), so a surface never
    // shadows itself, yet little enough that shadows stay attached to their casters.
    float offset = uShadowBias[light].x * distance * (1.0 + 2.0 * (1.0 - ndl));
    vec2 tileMin = uShadowBias[light].zw;
    vec2 tileSize = vec2(0.5);
    vec3 p;
    if (point) {
        // The face looking along the offset's largest axis, and the offset in its view
        // (right, up, forward) as the face's view was built.
        vec3 a = abs(fromLight);
        vec3 o = fromLight + normal * offset;
        vec3 q;
        float face;
        if (a.x >= a.y && a.x >= a.z) {
            face = fromLight.x > 0.0 ? 0.0 : 1.0;
            q = fromLight.x > 0.0 ? vec3(-o.z, o.y, o.x) : vec3(o.z, o.y, -o.x);
        } else if (a.y >= a.z) {
            face = fromLight.y > 0.0 ? 2.0 : 3.0;
            q = fromLight.y > 0.0 ? vec3(-o.x, o.z, o.y) : vec3(o.x, o.z, -o.y);
        } else {
            face = fromLight.z > 0.0 ? 4.0 : 5.0;
            q = fromLight.z > 0.0 ? o : vec3(-o.x, o.y, -o.z);
        }
        tileSize = vec2(SHADOW_FACE_TILE);
        float row = face >= 3.0 ? 1.0 : 0.0;
        tileMin += vec2(face - 3.0 * row, row) * tileSize;
        p = vec3(tileMin + 0.5 * tileSize + uShadowFace[light].x * q.xy / q.z, uShadowFace[light].y + uShadowFace[light].z / q.z);
    } else {
        vec4 c = uShadowMatrix[light] * vec4(world + normal * offset, 1.0);
        p = c.xyz / c.w;
    }
    if (p.z >= 1.0) return 1.0;
    // The tile the lookup stays in, so filtering never reads a neighbouring view.
    float texel = uShadowBias[light].y;
    vec2 lo = tileMin + vec2(texel);
    vec2 hi = tileMin + tileSize - vec2(texel);
    // Nine filtered comparisons a texel apart weigh the 4x4 texels around p by (1 - f, 1, 1, f)
    // along each axis (f: where p falls between texel centres). Two filtered comparisons per
    // axis give exactly that: one over the first pair of texels, one over the second, each
    // placed to split its pair in the right ratio and weighted by its share.
    vec2 t = p.xy / texel - 0.5;
    vec2 i = floor(t);
    vec2 f = t - i;
    vec2 first = (i - 0.5 + 1.0 / (2.0 - f)) * texel;
    vec2 second = (i + 1.5 + f / (1.0 + f)) * texel;
    vec2 wFirst = (2.0 - f) / 3.0;
    vec2 wSecond = (1.0 + f) / 3.0;
    return wFirst.x * wFirst.y * texture(uShadowAtlas, vec3(clamp(first, lo, hi), p.z)) +
           wSecond.x * wFirst.y * texture(uShadowAtlas, vec3(clamp(vec2(second.x, first.y), lo, hi), p.z)) +
           wFirst.x * wSecond.y * texture(uShadowAtlas, vec3(clamp(vec2(first.x, second.y), lo, hi), p.z)) +
           wSecond.x * wSecond.y * texture(uShadowAtlas, vec3(clamp(second, lo, hi), p.z));
}

// Slow blotches by world position over box-mapped surfaces, so a repeating pattern never
// shows the same tile twice across a room.
float worldHash(vec3 p) { return fract(sin(dot(p, vec3(12.9898, 78.233, 37.719))) * 43758.5453); }
float worldGrime(vec3 p) {
    vec3 q = p * 0.9;
    vec3 i = floor(q);
    vec3 f = q - i;
    f = f * f * (3.0 - 2.0 * f);
    float a = mix(mix(worldHash(i), worldHash(i + vec3(1, 0, 0)), f.x),
                  mix(worldHash(i + vec3(0, 1, 0)), worldHash(i + vec3(1, 1, 0)), f.x), f.y);
    float b = mix(mix(worldHash(i + vec3(0, 0, 1)), worldHash(i + vec3(1, 0, 1)), f.x),
                  mix(worldHash(i + vec3(0, 1, 1)), worldHash(i + vec3(1, 1, 1)), f.x), f.y);
    return 0.72 + 0.36 * mix(a, b, f.z);
}

// One light's share of the surface's light. `i`, `beam` and `shadow` (0: none, 1: a spot's
// map, 2: a point light's) are constants at every call, so each light is compiled with only
// the work it needs and reads its uniforms at fixed places.
void addLight(int i, bool beam, int shadow, vec3 n, vec3 v, float wet, inout vec3 diffuse, inout vec3 specular) {
    vec3 l = uLightPositionRange[i].xyz - vWorld;
    float d = length(l);
    float range = uLightPositionRange[i].w;
    if (d >= range) return;
    l /= max(d, 1e-4);
    // Inverse square, windowed to reach exactly zero at the range.
    float x = d / range;
    float window = clamp(1.0 - x * x * x * x, 0.0, 1.0);
    vec4 cone = uLightDirectionCone[i];
    // A beam rises more gently up close: a hand's length away is bright, not white.
    float attenuation = window * window / ((beam ? 4.0 : 1.0) + d * d);
    float c = dot(-l, cone.xyz);
    if (beam) attenuation *= beamProfile(c, uLightConeInner[i].y);
    else if (shadow == 1 || (shadow == 0 && cone.w > -1.5)) attenuation *= smoothstep(cone.w, uLightConeInner[i].x, c);
    float ndl = max(dot(n, l), 0.0);
    if (ndl <= 0.0 || attenuation <= 0.0) return;
    if (shadow > 0) attenuation *= shadowFactor(i, shadow == 2, vWorld, n, uLightPositionRange[i].xyz, d, ndl);
    vec3 lit = uLightColor[i].rgb * attenuation * ndl;
    diffuse += lit;
    // h^24 and h^50 by squaring: six multiplications instead of two pow()s a light.
    float h = max(dot(n, normalize(l + v)), 0.0);
    float h2 = h * h, h8 = h2 * h2 * h2 * h2, h24 = h8 * h8 * h8;
    specular += lit * mix(h24 * 0.2, h24 * h24 * h2 * 1.2, wet);
}

void main() {
    vec3 albedo = vColor.rgb;
    float alpha = vColor.a;
    float wet = 0.0;
    vec3 emission = vEmission;
    if (TEXTURED == 1) {
        vec4 t = texture(uTexture, vUv);
        albedo *= pow(t.rgb, vec3(2.2));
        // An opaque surface has no use for alpha: there it says how dry it is (skin glistens).
        if (BLENDING == 1) alpha *= t.a;
        else wet = 1.0 - t.a;
        if (BLENDING == 0) emission *= t.rgb; // screens show their readout
        if (MAPPING == 0) albedo *= worldGrime(vWorld);
    }
    if (SPRITE == 1) {
        // A round, soft-edged spot: fully there in the middle, gone at the quad's edge.
        float r = length(vUv - vec2(0.5)) * 2.0;
        alpha *= 1.0 - smoothstep(0.35, 1.0, r);
        if (SOFT_SPRITES == 1) {
            float behind = viewDistance(texture(uSceneDepth, gl_FragCoord.xy / uViewSize).r);
            alpha *= clamp((behind - viewDistance(gl_FragCoord.z)) / 0.5, 0.0, 1.0); // over half a metre
        }
    }
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n; // planes and open shapes seen from behind
    if (NORMAL_MAPPED == 1) {
        // The texture's relief, in the surface's own frame (u, v, out).
        vec3 relief = texture(uNormalMap, vUv).xyz * 2.0 - 1.0;
        vec3 t = normalize(vTangent - n * dot(n, vTangent));
        vec3 b = vBitangent - n * dot(n, vBitangent);
        b = normalize(b - t * dot(t, b));
        n = normalize(t * relief.x + b * relief.y + n * max(relief.z, 0.05));
    }
    vec3 toEye = uCameraPosition - vWorld;
    float eyeDistance = length(toEye);
    vec3 v = toEye / max(eyeDistance, 1e-4);

    vec3 diffuse = uAmbient;
    vec3 specular = vec3(0.0);
    // The groups' ends are constants of the program, so the loops unroll to exactly the
    // frame's lights: a software rasteriser runs every branch of a shader for every pixel and
    // at least one pass of any loop, so bounds read from uniforms would cost lights that are
    // not there, and a branch around a shadow lookup would save nothing.
    for (int i = 0; i < LIGHTS_BEAM_SHADOWED; ++i) addLight(i, true, 1, n, v, wet, diffuse, specular);
    for (int i = LIGHTS_BEAM_SHADOWED; i < LIGHTS_SPOT_SHADOWED; ++i) addLight(i, false, 1, n, v, wet, diffuse, specular);
    for (int i = LIGHTS_SPOT_SHADOWED; i < LIGHTS_POINT_SHADOWED; ++i) addLight(i, false, 2, n, v, wet, diffuse, specular);
    for (int i = LIGHTS_POINT_SHADOWED; i < LIGHTS_BEAM; ++i) addLight(i, true, 0, n, v, wet, diffuse, specular);
    for (int i = LIGHTS_BEAM; i < LIGHTS_ALL; ++i) addLight(i, false, 0, n, v, wet, diffuse, specular);
    vec3 color = albedo * diffuse + specular + emission;
    float fog = uFog.z * clamp((eyeDistance - uFog.x) / max(uFog.y - uFog.x, 1e-3), 0.0, 1.0);
    color = mix(color, uFogColor, fog);
    if (LINEAR_OUTPUT == 1) {
        // The pass after the view curves, grades and dithers; alpha marks what glows.
        float glow = dot(vEmission, vec3(0.2126, 0.7152, 0.0722)) * (1.0 - fog);
        fragColor = vec4(color, BLENDING == 1 ? alpha : clamp(glow, 0.0, 1.0));
        return;
    }
    // A little dither so dark gradients do not band.
    float noise = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
    fragColor = vec4(pow(clamp(color, 0.0, 1.0), vec3(1.0 / 2.2)) + (noise - 0.5) / 255.0, alpha);
}
)";

// Pixels become clip space with y turned over, because GL's y grows upwards: on a 1280 by 720
// screen, pixel (320, 180) lands at (-0.5, 0.5). Every vertex gets depth 0, so depth cannot tell
// which quad is on top; that is left to the order of drawing. The image number arrives as a float,
// and adding 0.5 before the cut to int keeps 2.999 at 3. Integers cannot be interpolated between
// vertices, hence flat, and the vertices of one quad should all carry the same number.
inline constexpr const char* kOverlayVertex = R"(
layout(location = 0) in vec2 aPosition; // pixels, origin top left
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aImage;   // which of the call's images
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
flat out int vImage;
void main() {
    vUv = aUv;
    vColor = aColor;
    vImage = int(aImage + 0.5);
    gl_Position = vec4(aPosition.x / uScreen.x * 2.0 - 1.0, 1.0 - aPosition.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// IMAGES (1, 2, 4 or 8) images, one per unit; a sampler array takes constant indices only, so
// the quad's image is picked by branches. Every branch costs where a GPU runs both sides (a
// software rasteriser does), so a call takes the program of the fewest images that hold its
// own. With several, level 0 explicitly: the 2D layer filters without mip levels, and a lookup
// inside a branch has no derivatives to choose one by.
inline constexpr const char* kOverlayFragment = R"(
in vec2 vUv;
in vec4 vColor;
flat in int vImage;
uniform sampler2D uImages[IMAGES];
layout(location = 0) out vec4 fragColor;
vec4 image() {
#if IMAGES == 1
    return texture(uImages[0], vUv);
#elif IMAGES == 2
    if (vImage == 0) return textureLod(uImages[0], vUv, 0.0);
    return textureLod(uImages[1], vUv, 0.0);
#else
    if (vImage < 4) {
        if (vImage < 2) {
            if (vImage == 0) return textureLod(uImages[0], vUv, 0.0);
            return textureLod(uImages[1], vUv, 0.0);
        }
        if (vImage == 2) return textureLod(uImages[2], vUv, 0.0);
        return textureLod(uImages[3], vUv, 0.0);
    }
#if IMAGES == 8
    if (vImage < 6) {
        if (vImage == 4) return textureLod(uImages[4], vUv, 0.0);
        return textureLod(uImages[5], vUv, 0.0);
    }
    if (vImage == 6) return textureLod(uImages[6], vUv, 0.0);
    return textureLod(uImages[7], vUv, 0.0);
#else
    return vec4(1.0);
#endif
#endif
}
void main() { fragColor = vColor * image(); }
)";

} // namespace engine::shaders
