#pragma once
// Shaders of the passes around the 3D view: depth into the shadow atlas, and the pass over the
// finished view (tone, bloom, vignette, grain, the game's hurt and low-health effects). Same
// GLSL for GLES 3.0 and GL 3.3 core, under the renderer's #version line.

namespace engine::shaders {

inline constexpr const char* kShadowVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
uniform mat4 uViewProjection;
invariant gl_Position; // the view's depth pre-pass must meet the lit pass exactly
void main() {
    gl_Position = uViewProjection * (mat4(iModel0, iModel1, iModel2, iModel3) * vec4(aPosition, 1.0));
}
)";

// Depth is written without any shader output, but a GLES program must still have a fragment stage.
inline constexpr const char* kShadowFragment = R"(
void main() {}
)";

// One triangle over the whole target, no vertex data.
inline constexpr const char* kPostVertex = R"(
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

inline constexpr const char* kPostFragment = R"(
uniform sampler2D uScene;  // linear light; alpha: how much of it glows
#if GLOW
uniform sampler2D uGlow;   // the glow, blurred, at a quarter of the size
#endif
uniform vec2 uSize;        // pixels
uniform vec3 uEdge;        // the target's centre in pixels, 1 / half its diagonal
uniform vec4 uLook;        // tone mapping (0/1), exposure, vignette, grain
uniform vec4 uEffects;     // bloom, hurt, low health, grain frame
layout(location = 0) out vec4 fragColor;

float hash(vec2 p) {
    vec3 q = fract(vec3(p.xyx) * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}

// A filmic curve: a gentle toe in the dark, a long shoulder that rolls bright light off to
// white instead of clipping it.
vec3 filmic(vec3 x) {
    return clamp((x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0);
}

// x^(1/2.2) on 0..1 from square roots, within a fifth of a display step: the software
// rasteriser pays for pow's log and exp in every channel of every pixel.
vec3 toDisplay(vec3 x) {
    vec3 s = sqrt(x);
    vec3 q = sqrt(s);
    return q * (0.0430609 + s * -0.3351093) + s * 1.1902410 + x * 0.1020964;
}

void main() {
#if SCENE_AT_SIZE
    // The view is as large as the target: each pixel is its own texel, read without filtering.
    vec3 color = texelFetch(uScene, ivec2(gl_FragCoord.xy), 0).rgb;
#else
    vec3 color = textureLod(uScene, gl_FragCoord.xy / uSize, 0.0).rgb;
#endif
#if GLOW
    color += texture(uGlow, gl_FragCoord.xy / uSize).rgb * uEffects.x;
#endif
    color *= uLook.y;

    // Low health: the colour drains and the view darkens.
    float lum = dot(color, vec3(0.2126, 0.7152, 0.0722));
    color = mix(color, vec3(lum), 0.8 * uEffects.z) * (1.0 - 0.45 * uEffects.z);

    color = uLook.x > 0.5 ? filmic(color) : clamp(color, 0.0, 1.0);

    float edge = length(gl_FragCoord.xy - uEdge.xy) * uEdge.z; // 0 centre, 1 corner
    color *= 1.0 - uLook.z * smoothstep(0.35, 1.0, edge) * 0.85;
    // Hurt: red creeping in from the edges, further in the harder the hit.
    float hurt = uEffects.y * smoothstep(0.75 - 0.45 * uEffects.y, 1.05, edge);
    color = mix(color, vec3(0.45, 0.0, 0.0), clamp(hurt, 0.0, 0.85));

    // Grain in display space, a new pattern each grain frame of game time; the same noise at
    // its smallest dithers the 8-bit target.
    float noise = hash(gl_FragCoord.xy + uEffects.w * vec2(37.0, 17.0)) - 0.5;
    fragColor = vec4(toDisplay(color) + noise * (0.09 * uLook.w + 1.0 / 255.0), 1.0);
}
)";

// The glow of the view at a quarter of its size: each pixel averages the 4x4 it covers in four
// filtered reads, weighted by how much of each glows.
inline constexpr const char* kGlowDownFragment = R"(
uniform sampler2D uSource;
uniform vec2 uTarget;       // pixels of what is drawn
uniform vec2 uSourceTexel;  // one pixel of the source, in uv
layout(location = 0) out vec4 fragColor;
void main() {
    vec2 uv = gl_FragCoord.xy / uTarget;
    vec4 a = texture(uSource, uv + vec2(-1.0, -1.0) * uSourceTexel);
    vec4 b = texture(uSource, uv + vec2(1.0, -1.0) * uSourceTexel);
    vec4 c = texture(uSource, uv + vec2(-1.0, 1.0) * uSourceTexel);
    vec4 d = texture(uSource, uv + vec2(1.0, 1.0) * uSourceTexel);
    fragColor = vec4((a.rgb * a.a + b.rgb * b.a + c.rgb * c.a + d.rgb * d.a) * 0.25, 1.0);
}
)";

// One direction of the glow's blur in one pass: as wide as the glow of a lamp seen across a
// room (some 40 px of the view each way), the weights those of two rounds of a nine-weight
// Gaussian 1.75 glow pixels apart, 25 of them in thirteen filtered reads one uStep (a glow
// pixel) apart.
inline constexpr const char* kGlowBlurFragment = R"(
uniform sampler2D uSource;
uniform vec2 uTarget; // pixels
uniform vec2 uStep;   // one pixel of the glow along the blur, in uv
layout(location = 0) out vec4 fragColor;
const float kOffset[6] = float[6](1.6363849, 3.3792502, 5.3930337, 7.7239264, 9.0459184, 11.4857142);
const float kWeight[6] = float[6](0.1403908, 0.1319595, 0.0986176, 0.0321476, 0.0128853, 0.0043462);
void main() {
    vec2 uv = gl_FragCoord.xy / uTarget;
    vec3 sum = texture(uSource, uv).rgb * 0.1593060;
    for (int i = 0; i < 6; ++i)
        sum += (texture(uSource, uv + uStep * kOffset[i]).rgb + texture(uSource, uv - uStep * kOffset[i]).rgb) * kWeight[i];
    fragColor = vec4(sum, 1.0);
}
)";

} // namespace engine::shaders
