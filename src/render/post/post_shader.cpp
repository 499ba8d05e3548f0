/*
 * Keeps the post passes in one GLSL source and wraps it in a shader module with one of two binding
 * lists. KR_VERTEX and KR_FRAGMENT choose the stage, and a KR_ENTRY_ name brings in one pass's
 * function. For occlusion, the scene depth becomes half-size distances, then an occlusion factor,
 * then a blurred one; for bloom, bright colour is cut out, shrunk and added back up level by
 * level. The composite joins both with the scene. The passes share the Post uniform, and most read
 * the previous result through src, so src means something different in each.
 */
#include "render/post/post_shader.h"

#include <vector>

namespace kr::render::post {

namespace {

// All colour arithmetic is on linear values. The uniform's fields are
// described with `Post` in post_stage.h.
const char* const kPostShaderGlsl = R"GLSL(
layout(std140) uniform Post {
    vec4 params;   // bloom strength, tone map on, SSAO strength, SSAO samples
    vec4 proj;     // near, far, tan(fov x / 2), tan(fov y / 2)
    vec4 texel;    // source texel size (xy), SSAO radius, visible distance
    vec4 extra;    // bloom texel size (xy)
    vec4 fog;      // fog distance, camera world z
    vec4 up;       // world z of the view's x, y and z axes
    vec4 vols[3];  // height-fog bands: visible distance (0 = off), min z, max z
} p;

#ifdef KR_VERTEX
out vec2 v_uv;

// One triangle, (-1, -1), (3, -1), (-1, 3), covers the screen; uv grows
// downwards.
void vs_full() {
    int i = gl_VertexID;
    vec2 q = vec2(float((i << 1) & 2), float(i & 2)) * 2.0 - 1.0;
    gl_Position = vec4(q, 0.0, 1.0);
    v_uv = vec2(q.x * 0.5 + 0.5, 0.5 - q.y * 0.5);
}
#endif

#ifdef KR_FRAGMENT
in vec2 v_uv;
layout(location = 0) out vec4 out_color;

uniform sampler2D src;
uniform sampler2D scene_depth;
uniform sampler2D ao_tex;
uniform sampler2D bloom_tex;

// Distance along the view axis of a depth value (0 near, 1 far).
float linear_depth(float d) {
    float n = p.proj.x;
    float f = p.proj.y;
    return n * f / (f + d * (n - f));
}

// The view-space point at distance l along the axis under uv (x right, y up,
// looking along -z).
vec3 view_pos(vec2 uv, float l) {
    return vec3((uv.x * 2.0 - 1.0) * p.proj.z * l, (1.0 - 2.0 * uv.y) * p.proj.w * l, -l);
}

float haze(float t) {
    float c = clamp(t, 0.0, 1.0);
    return 1.0 - (c - 1.0) * (c - 1.0);
}

// The identity below the knee; above it highlights roll off towards 1
// without reaching it.
vec3 soft_clip(vec3 x) {
    const float k = 0.8;
    return min(x, vec3(k)) + (1.0 - k) * (1.0 - exp(-max(x - k, vec3(0.0)) / (1.0 - k)));
}

// smoothstep that stays defined when both edges meet (no visible distance).
float ramp(float e0, float e1, float x) {
    float t = clamp((x - e0) / max(e1 - e0, 1e-6), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

ivec2 clamp_texel(ivec2 c, ivec2 size) { return clamp(c, ivec2(0), size - 1); }

// The scene's fog factor, rebuilt from the depth buffer.
float fog_at(vec2 uv) {
    ivec2 size = textureSize(scene_depth, 0);
    float l = linear_depth(texelFetch(scene_depth, clamp_texel(ivec2(uv * vec2(size)), size), 0).r);
    vec3 v = view_pos(uv, l);
    float d = length(v);
    float h = d >= p.texel.w ? 1.0 : haze((d - p.fog.x) / max(p.texel.w - p.fog.x, 1.0));
    float zc = p.fog.y;
    float zp = zc + dot(v, p.up.xyz);
    float z0 = min(zc, zp);
    float z1 = max(zc, zp);
    float sum = 0.0;
    for (int i = 0; i < 3; ++i) {
        vec4 b = p.vols[i];
        if (b.x > 0.0) {
            float inside;
            if (z1 - z0 < 0.01) {
                inside = (b.y <= z0 && z0 <= b.z) ? d : 0.0;
            } else {
                inside = d * max(min(z1, b.z) - max(z0, b.y), 0.0) / max(z1 - z0, 0.0001);
            }
            sum += inside / b.x;
        }
    }
    return clamp(h + sum, 0.0, 1.0);
}

vec3 tap(vec2 uv) { return textureLod(src, uv, 0.0).rgb; }

#ifdef KR_ENTRY_fs_ssao_depth
// One texel per 2 x 2 block of the scene depth: the nearest surface, as a
// distance; -1 for sky, which is never occluded and never occludes.
void fs_ssao_depth() {
    ivec2 size = textureSize(scene_depth, 0);
    ivec2 c = 2 * ivec2(gl_FragCoord.xy);
    float d = min(min(texelFetch(scene_depth, clamp_texel(c, size), 0).r,
                      texelFetch(scene_depth, clamp_texel(c + ivec2(1, 0), size), 0).r),
                  min(texelFetch(scene_depth, clamp_texel(c + ivec2(0, 1), size), 0).r,
                      texelFetch(scene_depth, clamp_texel(c + ivec2(1, 1), size), 0).r));
    out_color = vec4(d >= 1.0 ? -1.0 : linear_depth(d), 0.0, 0.0, 1.0);
}
#endif

#ifdef KR_ENTRY_fs_ssao
// Ambient occlusion from the linear depth alone: taps in a rotated disc
// around the point, each occluding by how far it rises above the face.
void fs_ssao() {
    ivec2 size = textureSize(src, 0);
    float l0 = texelFetch(src, clamp_texel(ivec2(gl_FragCoord.xy), size), 0).r;
    bool sky = l0 < 0.0;
    float l = sky ? p.proj.y : l0;
    vec3 pos = view_pos(v_uv, l);
    // Derivatives before any branch, so they stay in uniform control flow.
    vec3 n = normalize(cross(dFdx(pos), dFdy(pos)));
    if (dot(n, pos) > 0.0) {
        n = -n;
    }
    int samples = int(p.params.w);
    float radius = p.texel.z;
    // The disc's vertical radius in uv, capped at a tenth of the screen so
    // that taps close to the camera keep to the texture cache.
    float r_uv = min(radius / (2.0 * p.proj.w * l), 0.1);
    float aspect = p.proj.w / p.proj.z;
    vec2 px = gl_FragCoord.xy;
    float noise = fract(52.9829189 * fract(0.06711056 * px.x + 0.00583715 * px.y));
    float a0 = noise * 6.2831853;
    vec2 dir = vec2(cos(a0), sin(a0));
    float dt = 1.0 / float(max(samples, 1));
    const float golden_cos = cos(2.39996);
    const float golden_sin = sin(2.39996);
    float occlusion = 0.0;
    if (!sky) {
        for (int k = 0; k < samples; ++k) {
            float t = (float(k) + 0.5) * dt;
            vec2 offset = vec2(dir.x * aspect, dir.y) * r_uv * t;
            dir = vec2(dir.x * golden_cos - dir.y * golden_sin,
                       dir.x * golden_sin + dir.y * golden_cos);
            vec2 suv = v_uv + offset;
            float sl = texelFetch(src, clamp_texel(ivec2(suv * vec2(size)), size), 0).r;
            vec3 v = view_pos(suv, sl) - pos;
            float vv = dot(v, v);
            if (vv < 4.0 * radius * radius && sl > 0.0) {
                // The bias grows slowly with distance, against depth precision.
                occlusion += max(dot(v, n) - (0.05 + 0.004 * l), 0.0) / (vv + 0.05);
            }
        }
    }
    float ao = max(1.0 - p.params.z * 2.0 * occlusion * dt, 0.0);
    float fade = 1.0 - ramp(0.35 * p.texel.w, 0.6 * p.texel.w, l);
    ao = sky ? 1.0 : mix(1.0, ao, fade);
    out_color = vec4(ao, ao, ao, 1.0);
}
#endif

#ifdef KR_ENTRY_fs_ssao_blur
// An inner 4 x 4 box through four bilinear taps and an outer ring of four;
// the weights total 1.
void fs_ssao_blur() {
    vec2 t = p.texel.xy;
    vec2 uv = v_uv;
    float inner = textureLod(src, uv + vec2(t.x, t.y), 0.0).r +
                  textureLod(src, uv + vec2(-t.x, t.y), 0.0).r +
                  textureLod(src, uv + vec2(t.x, -t.y), 0.0).r +
                  textureLod(src, uv + vec2(-t.x, -t.y), 0.0).r;
    float outer = textureLod(src, uv + vec2(2.5 * t.x, 0.0), 0.0).r +
                  textureLod(src, uv - vec2(2.5 * t.x, 0.0), 0.0).r +
                  textureLod(src, uv + vec2(0.0, 2.5 * t.y), 0.0).r +
                  textureLod(src, uv - vec2(0.0, 2.5 * t.y), 0.0).r;
    float ao = 0.15 * inner + 0.1 * outer;
    out_color = vec4(ao, ao, ao, 1.0);
}
#endif

// Four bilinear taps one source texel off the centre: a 4 x 4 box.
vec3 box4(vec2 uv, vec2 t) {
    return 0.25 * (tap(uv + vec2(t.x, t.y)) + tap(uv + vec2(-t.x, t.y)) +
                   tap(uv + vec2(t.x, -t.y)) + tap(uv + vec2(-t.x, -t.y)));
}

#ifdef KR_ENTRY_fs_bloom_pre
// Scene to quarter resolution with a soft threshold at 1, so only HDR
// highlights bloom.
void fs_bloom_pre() {
    vec3 c = box4(v_uv, p.texel.xy);
    float lum = max(c.r, max(c.g, c.b));
    const float knee = 0.1;
    float soft = clamp(lum - 1.0 + knee, 0.0, 2.0 * knee);
    float w = max(soft * soft / (4.0 * knee), lum - 1.0) / max(lum, 0.0001);
    out_color = vec4(c * w, 1.0);
}
#endif

#ifdef KR_ENTRY_fs_bloom_down
void fs_bloom_down() { out_color = vec4(box4(v_uv, p.texel.xy), 1.0); }
#endif

#ifdef KR_ENTRY_fs_bloom_up
// Tent filter of the next smaller level; the pipeline's blend adds it to
// the level below.
void fs_bloom_up() {
    vec2 t = p.texel.xy;
    vec2 uv = v_uv;
    vec3 c = 4.0 * tap(uv) +
             2.0 * (tap(uv + vec2(t.x, 0.0)) + tap(uv - vec2(t.x, 0.0)) +
                    tap(uv + vec2(0.0, t.y)) + tap(uv - vec2(0.0, t.y))) +
             tap(uv + t) + tap(uv - t) + tap(uv + vec2(t.x, -t.y)) + tap(uv + vec2(-t.x, t.y));
    out_color = vec4(c / 16.0, 1.0);
}
#endif

#if defined(KR_ENTRY_fs_composite) || defined(KR_ENTRY_fs_composite_unscaled)
// With the scene as large as the output, each pixel reads its own texel: one
// read where a filtered read at a texel's centre takes four.
#ifdef KR_ENTRY_fs_composite_unscaled
vec4 scene_colour() {
    ivec2 size = textureSize(src, 0);
    return texelFetch(src, clamp_texel(ivec2(v_uv * vec2(size)), size), 0);
}
#else
vec4 scene_colour() { return textureLod(src, v_uv, 0.0); }
#endif
void composite() {
    vec4 c = scene_colour();
    if (p.params.z > 0.0) {
        // Only the surface under the fog is occluded.
        float ao = mix(textureLod(ao_tex, v_uv, 0.0).r, 1.0, fog_at(v_uv));
        c.rgb *= ao;
    }
    if (p.params.x > 0.0) {
        c.rgb += textureLod(bloom_tex, v_uv, 0.0).rgb * p.params.x;
    }
    if (p.params.y > 0.0) {
        c.rgb = soft_clip(c.rgb);
    }
    out_color = c;
}
#endif
#ifdef KR_ENTRY_fs_composite
void fs_composite() { composite(); }
#endif
#ifdef KR_ENTRY_fs_composite_unscaled
void fs_composite_unscaled() { composite(); }
#endif
#endif
)GLSL";

}  // namespace

// The uniform block is std140 and made of vec4s only: six single ones and an array of three, nine
// in all or 144 bytes. Whatever fills the buffer has to keep that order and size, since a field
// put in between would shift all those after it. A new pass needs its own KR_ENTRY_ guard, and its
// binding list must cover every texture the pass reads.
gpu::ShaderModule create_post_shader(const gpu::Device& device, PostBindings bindings) {
    // Each entry ties a name in the GLSL to a group and a binding, so renaming a uniform in the
    // source means renaming it here too. The block goes by its block name, Post, and not by p, the
    // name the shader code uses for it.
    std::vector<gpu::ShaderBinding> list;
    // The choice depends on how a pass reads src. The blur, the bloom passes and the scaled
    // composite use textureLod and need filtering, while fs_ssao uses texelFetch alone. It must
    // not filter, because sky is stored as -1: halfway between sky and a surface at distance 9, a
    // filtered read would give 4, a surface that does not exist.
    if (bindings == PostBindings::post) {
        // The textures read with textureLod carry a 2, the binding left free between src and
        // scene_depth; scene_depth is read by texelFetch alone and has none. The composite can use
        // all of them, in a fixed order: occlusion darkens the scene first, so that it does not
        // dim the bloom added next, and soft_clip comes last to hold the sum below 1. A value of
        // 1.0 leaves it as about 0.93, while 0.8 and less stay as they are.
        list = {{"Post", 0, 0, {}},
                {"src", 0, 1, 2},
                {"scene_depth", 0, 3, {}},
                {"ao_tex", 0, 4, 2},
                {"bloom_tex", 0, 5, 2}};
    } else {
        // Enough for fs_ssao, which takes distances from src and everything else from Post. With a
        // sample count of 0 its loop does not run and the factor stays 1, so nothing darkens. The
        // effect also fades out with distance: for a visible distance of 1000 it weakens from 350
        // on and is gone at 600.
        list = {{"Post", 0, 0, {}}, {"src", 0, 1, {}}};
    }
    // Both kinds get the same source and label and differ only in the list, so an edit to a shared
    // helper such as view_pos or tap reaches the passes of both. The bloom threshold is a good one
    // to check by hand after an edit: a brightest channel of 0.9 gives weight 0, 1.0 gives 0.025
    // and 2.0 gives 0.5, so the glow sets in without a hard edge.
    return device.create_shader_module({kPostShaderLabel, kPostShaderGlsl, std::move(list)});
}

}  // namespace kr::render::post
