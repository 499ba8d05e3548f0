// The renderer's shader module: every scene entry point in one source. The
// GPU layer compiles it once per stage and entry point, with KR_VERTEX or
// KR_FRAGMENT and KR_ENTRY_<name> defined, so each entry's stage inputs and
// outputs are declared under its own guard below.

// The terrain shadow pass tells its caster by the draw's first instance.
#extension GL_ARB_shader_draw_parameters : require

// ---- Group 0: the shared inputs of every scene pipeline ----

layout(std140) uniform Globals {
    mat4 view_proj;
    vec4 camera;
    vec4 sun_dir;
    vec4 sun_color;
    vec4 ambient;
    vec4 fog_color;
    vec4 params;       // x fog start, y visible distance, z squares per side, w tile metres
    vec4 time;         // x seconds, y IFL ticks per second, z casters, w near
    vec4 terrain;
    vec4 fog_volumes[3];
    vec4 cam_right;
    vec4 cam_up;
    vec4 cam_forward;
    vec4 extras;       // x normal strength, y glass, z emissive boost, w sun glow
    vec4 light_info;   // x point lights, y atlas tile, z shadow quality, w far
    vec4 lights[32];
} g;

// The most point lights a frame hands the shaders.
#ifndef KR_MAX_POINT_LIGHTS
#define KR_MAX_POINT_LIGHTS 16
#endif

const float NORMAL_NEAR = 45.0;
const float NORMAL_FAR = 90.0;
const float RELIEF_GAIN = 3.0;
const uint NOT_POSED = 0xFFFFFFFFu;

// The sRGB decode curve, matching the sRGB texture formats.
vec3 to_linear(vec3 c) {
    vec3 low = c / 12.92;
    vec3 high = pow((c + 0.055) / 1.055, vec3(2.4));
    return mix(high, low, vec3(lessThanEqual(c, vec3(0.04045))));
}

float haze(float t) {
    float c = clamp(t, 0.0, 1.0);
    return 1.0 - (c - 1.0) * (c - 1.0);
}

// The scene's fog bands come first in the uniform; a pipeline made for a
// scene reads only as many as it has (0 to 3).
#ifndef KR_FOG_BANDS
#define KR_FOG_BANDS 3
#endif

// Distance fog plus the height bands the view ray crosses. The band loop has
// no early return and no continue: a form with them drew no fog at all on
// Mesa's Intel driver.
float fog_factor(vec3 world) {
    float d = distance(world, g.camera.xyz);
    float h = d >= g.params.y
                  ? 1.0
                  : haze((d - g.params.x) / max(g.params.y - g.params.x, 1.0));
    float sum = 0.0;
    for (int k = 0; k < KR_FOG_BANDS; ++k) {
        vec4 band = g.fog_volumes[k];
        if (band.x > 0.0) {
            float z0 = min(g.camera.z, world.z);
            float z1 = max(g.camera.z, world.z);
            float inside;
            if (z1 - z0 < 0.01) {
                inside = (z0 >= band.y && z0 <= band.z) ? d : 0.0;
            } else {
                inside = d * max(min(z1, band.z) - max(z0, band.y), 0.0) / (z1 - z0);
            }
            sum += inside / band.x;
        }
    }
    return clamp(h + sum, 0.0, 1.0);
}

// Overlapping lights are summed and clamped, so they never wash a surface out.
// The loop stops at the frame's light count (the same for every pixel): a
// rasteriser that runs both sides of a branch would otherwise pay for all
// sixteen lights on every pixel.
vec3 add_point_light(vec3 sum, int k, vec3 world, vec3 n) {
    vec4 pr = g.lights[2 * k];
    vec3 d = pr.xyz - world;
    float q = dot(d, d) / (pr.w * pr.w);
    if (q < 1.0) {
        float facing = max(dot(n, d * inversesqrt(max(dot(d, d), 0.0001))), 0.0);
        sum += g.lights[2 * k + 1].rgb * (1.0 - q) * (1.0 - q) * facing;
    }
    return sum;
}

vec3 point_lights(vec3 world, vec3 n) {
    vec3 sum = vec3(0.0);
    int count = min(int(g.light_info.x), KR_MAX_POINT_LIGHTS);
    for (int k = 0; k < count; ++k) {
        sum = add_point_light(sum, k, world, n);
    }
    return min(sum, vec3(1.0));
}

// The same sum over only the lights whose bits `lights` sets, in the same
// order: a light left out reaches none of the draw's pixels, so the sum
// keeps its bits, and the loop runs as often as the draw has lights.
vec3 point_lights_of(vec3 world, vec3 n, uint lights) {
    vec3 sum = vec3(0.0);
    int count = min(int(g.light_info.x), KR_MAX_POINT_LIGHTS);
    uint left = lights & ((1u << uint(count)) - 1u);
    while (left != 0u) {
        int k = findLSB(left);
        left &= left - 1u;
        sum = add_point_light(sum, k, world, n);
    }
    return min(sum, vec3(1.0));
}

// How a normal-mapped texel is lit against its flat surface: the sun's
// azimuth at a fixed moderate elevation, so relief reads under a high sun.
float relief(vec3 np, vec3 ng) {
    vec3 l = g.sun_dir.xyz;
    vec3 lh = l - ng * dot(l, ng);
    if (dot(lh, lh) < 0.0001) {
        vec3 a = vec3(0.57, 0.57, 0.0);
        lh = a - ng * dot(a, ng);
    }
    vec3 lr = normalize(normalize(lh) + 0.9 * ng);
    float k = 1.0 + (dot(np, lr) - dot(ng, lr)) * RELIEF_GAIN;
    float cavity = mix(1.0, clamp(dot(np, ng), 0.0, 1.0), 0.7);
    return clamp(k * cavity, 0.3, 1.8);
}

// ---- Viewport clear: the fog colour over the scissored rectangle ----

#ifdef KR_ENTRY_vs_clear
void vs_clear() {
    int i = gl_VertexID;
    vec2 uv = vec2(float((i << 1) & 2), float(i & 2));
    gl_Position = vec4(uv * 2.0 - 1.0, 1.0, 1.0);
}
#endif
#ifdef KR_ENTRY_fs_clear
layout(location = 0) out vec4 out_color;
void fs_clear() { out_color = g.fog_color; }
#endif

// ---- Blit: the scaled scene over the output ----

#if defined(KR_ENTRY_vs_blit) || defined(KR_ENTRY_fs_blit)
uniform sampler2D blit_tex;
#endif
#ifdef KR_ENTRY_vs_blit
out vec2 v_blit_uv;
void vs_blit() {
    int i = gl_VertexID;
    vec2 p = vec2(float((i << 1) & 2), float(i & 2)) * 2.0 - 1.0;
    gl_Position = vec4(p, 0.0, 1.0);
    v_blit_uv = vec2(p.x * 0.5 + 0.5, 0.5 - p.y * 0.5);
}
#endif
#ifdef KR_ENTRY_fs_blit
in vec2 v_blit_uv;
layout(location = 0) out vec4 out_color;
void fs_blit() { out_color = textureLod(blit_tex, v_blit_uv, 0.0); }
#endif

// ---- Shapes ----

// vs_shape_rigid is vs_shape without the skinned and billboard paths, for
// the draws none of whose vertices take them: a rasteriser that shades
// vertices in lanes pays for every path of every vertex otherwise.
#ifdef KR_ENTRY_vs_shape_rigid
#define KR_ENTRY_vs_shape 1
#define KR_SHAPE_RIGID 1
#endif

#if defined(KR_ENTRY_vs_shape) || defined(KR_ENTRY_fs_shape) || \
    defined(KR_ENTRY_fs_shape_blend) || defined(KR_ENTRY_fs_shape_add) || \
    defined(KR_ENTRY_vs_shadow_atlas)
#define KR_SHAPE 1
#endif

#ifdef KR_SHAPE
// Group 1: the shape set's textures and animation timeline.
uniform sampler2DArray shape_tex;
uniform sampler2DArray shape_normals;
layout(std430) readonly buffer Timeline { uint timeline[]; };
// Group 2: object, bone and IFL-time matrices of posed instances.
layout(std430) readonly buffer Poses { mat4 poses[]; };
// Group 3: the scene behind the glass.
uniform sampler2D scene_behind;
#endif

#if defined(KR_ENTRY_vs_shape) || defined(KR_ENTRY_vs_shadow_atlas)
layout(location = 0) in vec3 pos;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec2 uv;
layout(location = 3) in uint tl_start;
layout(location = 4) in uint tl_len;
layout(location = 5) in uint flags;
layout(location = 11) in uint object;
layout(location = 14) in uvec4 bones;
layout(location = 15) in vec4 weights;
layout(location = 6) in vec4 m0;
layout(location = 7) in vec4 m1;
layout(location = 8) in vec4 m2;
layout(location = 9) in vec4 m3;
layout(location = 10) in vec4 light;
layout(location = 12) in uvec4 pose;
layout(location = 13) in vec4 shadow;

layout(location = 0) out vec3 v_world;
layout(location = 1) out vec3 v_normal;
layout(location = 2) out vec2 v_uv;
layout(location = 3) flat out uint v_layer;
layout(location = 4) flat out uint v_flags;
layout(location = 5) flat out float v_light;

void pose_vertex(out vec3 world, out vec3 n) {
    mat4 model = mat4(m0, m1, m2, m3);
    if (pose.x != NOT_POSED) {
        mat4 obj = poses[pose.x + object];
#ifdef KR_SHAPE_RIGID
        model = model * obj;
#else
        if ((flags & 8u) != 0u) {
            mat4 skin = mat4(0.0);
            for (int j = 0; j < 4; ++j) {
                skin += poses[pose.z + bones[j]] * weights[j];
            }
            if (obj[3][3] == 0.0) {
                skin = mat4(0.0);
            }
            model = model * skin;
        } else {
            model = model * obj;
        }
#endif
    }
#ifndef KR_SHAPE_RIGID
    if ((flags & 2u) != 0u) {
        vec3 fwd = g.cam_forward.xyz;
        vec3 up = g.cam_up.xyz;
        vec3 right = g.cam_right.xyz;
        if ((flags & 4u) != 0u) {
            up = vec3(0.0, 0.0, 1.0);
            fwd = normalize(vec3(fwd.xy, 0.0) + vec3(0.0, 0.00001, 0.0));
            right = normalize(cross(fwd, up));
        }
        vec3 sc = vec3(length(model[0].xyz), length(model[1].xyz), length(model[2].xyz));
        vec3 p = pos * sc;
        world = model[3].xyz + right * p.x + fwd * p.y + up * p.z;
        n = -fwd;
    } else
#endif
    {
        world = (model * vec4(pos, 1.0)).xyz;
        n = (model * vec4(normal, 0.0)).xyz;
    }
}

#ifdef KR_SHAPE_RIGID
void vs_shape_rigid() {
#else
void vs_shape() {
#endif
    vec3 world;
    vec3 n;
    pose_vertex(world, n);
    gl_Position = g.view_proj * vec4(world, 1.0);
    v_world = world;
    v_normal = n;
    v_uv = uv;
    v_flags = flags;
    v_light = light.x;
    uint tick = uint(g.time.x * g.time.y);
    uint slot = (flags >> 8) & 0xFFu;
    if (pose.x != NOT_POSED && slot < 16u) {
        float t = poses[pose.w + slot / 16u][(slot / 4u) % 4u][slot % 4u];
        if (t >= 0.0) {
            tick = uint(t);
        }
    }
    v_layer = timeline[tl_start + tick % max(tl_len, 1u)];
}
#endif

#if defined(KR_FRAGMENT) && defined(KR_SHAPE)
layout(location = 0) in vec3 v_world;
layout(location = 1) in vec3 v_normal;
layout(location = 2) in vec2 v_uv;
layout(location = 3) flat in uint v_layer;
layout(location = 4) flat in uint v_flags;
layout(location = 5) flat in float v_light;
layout(location = 0) out vec4 out_color;

// The normal with the layer's normal map applied, from screen-space
// derivatives (shapes carry no tangents).
#ifndef KR_SHAPE_NORMALS
#define KR_SHAPE_NORMALS 1
#endif
vec3 mapped_normal() {
    vec3 n = normalize(v_normal);
#if KR_SHAPE_NORMALS
    vec3 dp1 = dFdx(v_world);
    vec3 dp2 = dFdy(v_world);
    vec2 duv1 = dFdx(v_uv);
    vec2 duv2 = dFdy(v_uv);
    if (g.extras.x <= 0.0) {
        return n;
    }
    float s = g.extras.x *
              (1.0 - smoothstep(NORMAL_NEAR, NORMAL_FAR, distance(v_world, g.camera.xyz)));
    if (s <= 0.0) {
        return n;
    }
    vec3 tn = textureGrad(shape_normals, vec3(v_uv, float(v_layer)), duv1, duv2).rgb * 2.0 - 1.0;
    vec3 dp2perp = cross(dp2, n);
    vec3 dp1perp = cross(n, dp1);
    vec3 t = dp2perp * duv1.x + dp1perp * duv2.x;
    vec3 b = dp2perp * duv1.y + dp1perp * duv2.y;
    float invmax = inversesqrt(max(max(dot(t, t), dot(b, b)), 1e-12));
    // The image's +Y is up while v grows downwards, hence the minus sign.
    return normalize(t * invmax * tn.x * s - b * invmax * tn.y * s + n * max(tn.z, 0.05));
#else
    return n;
#endif
}

vec3 shade_n(vec4 t, vec3 n) {
    vec3 l = vec3(g.extras.z);
    if ((v_flags & 1u) == 0u) {
        vec3 ng = normalize(v_normal);
        float k = v_light;
        vec3 d = g.ambient.rgb + g.sun_color.rgb * k * max(dot(ng, g.sun_dir.xyz), 0.0);
        l = to_linear(clamp(d, 0.0, 1.0));
#if KR_SHAPE_NORMALS
        if (g.extras.x > 0.0) {
            l *= mix(1.0, relief(n, ng), 0.75 + 0.25 * clamp(k, 0.0, 1.0));
        }
#endif
        if (g.light_info.x > 0.0) {
            l += point_lights(v_world, n);
        }
    }
    return mix(t.rgb * l, g.fog_color.rgb, fog_factor(v_world));
}

vec3 shade(vec4 t) { return shade_n(t, normalize(v_normal)); }

vec4 shape_texel() { return texture(shape_tex, vec3(v_uv, float(v_layer))); }
#endif

#ifdef KR_ENTRY_fs_shape
void fs_shape() {
    vec3 n = mapped_normal();
    vec4 t = shape_texel();
    if (t.a < 0.5) {
        discard;
    }
    out_color = vec4(shade_n(t, n), 1.0);
}
#endif

#ifdef KR_ENTRY_fs_shape_blend
void fs_shape_blend() {
    vec3 n = mapped_normal();
    vec4 t = shape_texel();
    float fog = fog_factor(v_world);
    vec3 facet = cross(dFdx(v_world), dFdy(v_world));
    bool glass = g.extras.y > 0.0 && (v_flags & 16u) != 0u;
    // A fragment of no alpha leaves the colour and alpha behind it as they
    // are (glass has its own alpha, which only the fog takes away). Dropping
    // it before the shading also lets llvmpipe skip the rest where no pixel
    // is left, which cuts its one long block of code in two: LLVM makes the
    // two several times quicker than the one (0.25 s in place of 1.2 s in
    // the frame that first draws a blended surface).
    if ((glass ? 1.0 : t.a) * (1.0 - fog) <= 0.0) {
        discard;
    }
    vec4 result = vec4(shade_n(t, n), t.a * (1.0 - fog));
    if (glass) {
        vec3 v = normalize(g.camera.xyz - v_world);
        vec3 nn = normalize(facet + vec3(0.0, 0.0, 1e-9));
        if (dot(nn, v) < 0.0) {
            nn = -nn;
        }
        // Only the front of a glass surface writes: each glass pixel
        // replaces the scene behind it.
        if (!gl_FrontFacing) {
            out_color = vec4(0.0);
            return;
        }
        vec4 ndc = g.view_proj * vec4(v_world - (nn - v * dot(nn, v)) * 0.03, 1.0);
        vec2 behind_uv = clamp(vec2(ndc.x / ndc.w * 0.5 + 0.5, 0.5 - ndc.y / ndc.w * 0.5),
                               0.0, 1.0);
        vec3 behind = textureLod(scene_behind, behind_uv, 0.0).rgb;
        vec3 base = shade_n(t, nn);
        float fres = 0.04 + 0.96 * pow(1.0 - clamp(dot(nn, v), 0.0, 1.0), 5.0);
        vec3 r = reflect(-v, nn);
        vec3 env = mix(g.fog_color.rgb, vec3(0.9, 0.95, 1.0), clamp(r.z * 0.5 + 0.5, 0.0, 1.0));
        vec3 spec = pow(max(dot(r, g.sun_dir.xyz), 0.0), 60.0) * g.sun_color.rgb * 0.8;
        vec3 tinted = mix(behind, base, t.a);
        result = vec4(mix(tinted, env, fres * 0.35) + spec, 1.0 - fog);
    }
    out_color = result;
}
#endif

#ifdef KR_ENTRY_fs_shape_add
// Additive surfaces are light sources; self-illuminated ones already carry
// the boost in shade() and are not boosted twice.
void fs_shape_add() {
    vec4 t = shape_texel();
    // A texel of no alpha adds nothing. Dropping it also cuts llvmpipe's
    // code of this shader in two, as in fs_shape_blend (0.15 s in place of
    // 0.9 s to make).
    if (t.a <= 0.0) {
        discard;
    }
    float boost = (v_flags & 1u) != 0u ? 1.0 : g.extras.z;
    out_color = vec4(shade(t) * boost, t.a * (1.0 - fog_factor(v_world)));
}
#endif

// ---- Sprites: particles and texture explosions ----
// Group 1 the sprite image, group 2 the scene depth (read with texelFetch).

#if defined(KR_ENTRY_vs_sprite) || defined(KR_ENTRY_fs_sprite) || defined(KR_ENTRY_fs_sprite_add)
#define KR_SPRITE 1
#endif

#ifdef KR_ENTRY_vs_sprite
layout(location = 0) in vec3 pos;
layout(location = 1) in vec2 uv;
layout(location = 2) in vec4 color;
layout(location = 3) in float soft;
layout(location = 0) out vec3 v_world;
layout(location = 1) out vec2 v_uv;
layout(location = 2) out vec4 v_color;
layout(location = 3) out vec2 v_soft;
void vs_sprite() {
    gl_Position = g.view_proj * vec4(pos, 1.0);
    v_world = pos;
    v_uv = uv;
    v_color = color;
    v_soft = vec2(dot(pos - g.camera.xyz, g.cam_forward.xyz), soft);
}
#endif

#if defined(KR_FRAGMENT) && defined(KR_SPRITE)
uniform sampler2D sprite_tex;
uniform sampler2D sprite_depth;
layout(location = 0) in vec3 v_world;
layout(location = 1) in vec2 v_uv;
layout(location = 2) in vec4 v_color;
layout(location = 3) in vec2 v_soft;
layout(location = 0) out vec4 out_color;

// Soft particles fade where they come close to the opaque scene behind them
// and towards their own border; transparent texels skip the depth read.
float sprite_soft(float a) {
    if (v_soft.y <= 0.0 || a < 0.002) {
        return a;
    }
    float d = texelFetch(sprite_depth, ivec2(gl_FragCoord.xy), 0).r;
    float near = g.time.w;
    float far = g.light_info.w;
    float scene = near * far / max(far - d * (far - near), 1e-6);
    float e = min(min(v_uv.x, 1.0 - v_uv.x), min(v_uv.y, 1.0 - v_uv.y));
    return a * clamp((scene - v_soft.x) / v_soft.y, 0.0, 1.0) * smoothstep(0.0, 0.1, e);
}

vec4 sprite_texel() { return texture(sprite_tex, v_uv) * v_color; }
#endif

#ifdef KR_ENTRY_fs_sprite
void fs_sprite() {
    vec4 t = sprite_texel();
    out_color = vec4(t.rgb, sprite_soft(t.a) * (1.0 - fog_factor(v_world)));
}
#endif

#ifdef KR_ENTRY_fs_sprite_add
void fs_sprite_add() {
    vec4 t = sprite_texel();
    out_color = vec4(t.rgb * g.extras.z, sprite_soft(t.a) * (1.0 - fog_factor(v_world)));
}
#endif

// ---- Terrain, dynamic shadows and the sky ----

#if defined(KR_ENTRY_fs_terrain) || defined(KR_ENTRY_fs_terrain_unlit)
#define KR_TERRAIN_COLOUR 1
#endif
#if defined(KR_ENTRY_vs_terrain) || defined(KR_TERRAIN_COLOUR) || \
    defined(KR_ENTRY_vs_terrain_shadow) || defined(KR_ENTRY_fs_terrain_shadow)
#define KR_TERRAIN 1
#endif
#if defined(KR_ENTRY_vs_terrain_shadow) || defined(KR_ENTRY_fs_terrain_shadow) || \
    defined(KR_ENTRY_vs_shadow_atlas)
#define KR_CASTERS 1
#endif

const float DETAIL_TILE = 4.0;
const float DETAIL_FADE = 60.0;

#ifdef KR_CASTERS
struct ShadowCaster {
    vec4 center;  // xyz box centre, w radius
    vec4 dir;     // xyz light direction, w shadow length
    vec4 u;       // xyz first cross axis, w opacity
    vec4 v;       // xyz second cross axis, w atlas tile
};
layout(std430) readonly buffer Casters { ShadowCaster casters[]; };
#endif

#ifdef KR_TERRAIN
uniform sampler2D alpha_lo;
uniform sampler2D alpha_hi;
uniform sampler2DArray materials;
uniform sampler2D lightmap;
uniform sampler2D detail_tex;
uniform sampler2D shadow_atlas;
uniform sampler2DArray terrain_normals;
uniform sampler2D macro_tex;

// The baked light of a ground point: the map spans one terrain block and
// repeats with it.
vec3 terrain_light(vec3 world) {
    vec2 gc = (world.xy - vec2(g.terrain.x)) / g.terrain.y;
    return texture(lightmap, gc / g.terrain.z).rgb;
}
#endif

#if defined(KR_ENTRY_vs_terrain) || defined(KR_ENTRY_vs_terrain_shadow)
layout(location = 0) in vec3 pos;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec2 grid;
// The terrain pass and the shadow pass must agree on every depth to the
// bit.
invariant gl_Position;
#endif

#ifdef KR_ENTRY_vs_terrain
layout(location = 0) out vec3 t_world;
layout(location = 1) out vec3 t_normal;
layout(location = 2) out vec2 t_grid;
// The draw's point lights, one bit each, come as its first instance.
layout(location = 3) flat out uint t_lights;
void vs_terrain() {
    gl_Position = g.view_proj * vec4(pos, 1.0);
    t_world = pos;
    t_normal = normal;
    t_grid = grid;
    t_lights = uint(gl_BaseInstanceARB);
}
#endif

#ifdef KR_TERRAIN_COLOUR
// What the scene's terrain has, fixed when its colour pipeline is made, so
// that a rasteriser running every branch on every pixel samples no layer
// that cannot show: the weight channels any alpha texel sets (1 to 8), the
// material layers to read (1 to 8) and the normal layers (0 when no layer
// has a normal map or the maps are off). Without them, all eight of each.
#ifndef KR_TERRAIN_WEIGHTS
#define KR_TERRAIN_WEIGHTS 8
#endif
#ifndef KR_MATERIAL_LAYERS
#define KR_MATERIAL_LAYERS 8
#endif
#ifndef KR_NORMAL_LAYERS
#define KR_NORMAL_LAYERS 8
#endif

// The weight of layer i of an array read over its first `layers` layers: an
// array clamps the layer it is asked for, so the weights of the layers past
// the last one all sample the last one.
float layer_weight(float w[8], int i, int layers) {
    if (i < layers - 1) {
        return w[i];
    }
    float sum = 0.0;
    for (int k = layers - 1; k < KR_TERRAIN_WEIGHTS; ++k) {
        sum += w[k];
    }
    return sum;
}

// lw[i], chosen among the layers by value: an array indexed by a pixel's
// own number costs a software rasteriser a memory access per pixel.
float weight_of_layer(float lw[8], int i, int layers) {
    float wi = 0.0;
    for (int k = 0; k < layers; ++k) {
        wi = k == i ? lw[k] : wi;
    }
    return wi;
}

// The sum of an array's first `layers` layers, each by its layer weight,
// reading only the layers this pixel weighs, in layer order, each once: a
// rasteriser that runs a group of pixels together runs the loop as often as
// the pixel of the group with the most layers needs, where a branch per
// layer would read every layer for every pixel. The loop tests at its end,
// or such a rasteriser would run one more round, sampling for none of the
// pixels, to see that all are done; a pixel with no weight adds nothing.
// A layer weighing under LAYER_CUT of the pixel's whole weight is left out
// and the rest are averaged by what they weigh: each could move the colour by
// less than a level of 255, yet the soft edges of the alpha maps give most
// pixels near a border such slivers, each a round of sampling for its group.
const float LAYER_CUT = 1.0 / 256.0;
vec3 weighed_layers(sampler2DArray layers_tex, float w[8], int layers, float total, vec2 uv,
                    vec2 gx, vec2 gy) {
    float lw[8];
    uint weighed = 0u;
    float kept = 0.0;
    for (int i = 0; i < layers; ++i) {
        lw[i] = layer_weight(w, i, layers);
        bool shows = lw[i] > total * LAYER_CUT;
        weighed |= shows ? 1u << uint(i) : 0u;
        kept += shows ? lw[i] : 0.0;
    }
    vec3 sum = vec3(0.0);
    do {
        int i = max(findLSB(weighed), 0);
        float wi = weighed != 0u ? weight_of_layer(lw, i, layers) : 0.0;
        weighed &= weighed - 1u;
        sum += wi * textureGrad(layers_tex, vec3(uv, float(i)), gx, gy).rgb;
    } while (weighed != 0u);
    return sum / max(kept, 0.001);
}

layout(location = 0) in vec3 t_world;
layout(location = 1) in vec3 t_normal;
layout(location = 2) in vec2 t_grid;
layout(location = 3) flat in uint t_lights;
layout(location = 0) out vec4 out_color;
// The ground's colour; with `KR_TERRAIN_LIGHTS` 0 for the draws that no
// point light reaches, which would add nothing: a rasteriser that runs every
// branch on every pixel pays for the light loop even when it adds nothing.
#ifdef KR_ENTRY_fs_terrain_unlit
#define KR_TERRAIN_LIGHTS 0
#else
#define KR_TERRAIN_LIGHTS 1
#endif
void terrain_fragment() {
    // Everything that needs implicit derivatives comes first, in uniform
    // control flow.
    vec2 auv = (t_grid + 0.5) / g.params.z;
    vec4 w0 = texture(alpha_lo, auv);
#if KR_TERRAIN_WEIGHTS > 4
    vec4 w1 = texture(alpha_hi, auv);
#else
    vec4 w1 = vec4(0.0);
#endif
    vec2 muv = t_world.xy / g.params.w;
    vec2 gx = dFdx(muv);
    vec2 gy = dFdy(muv);
    vec2 duv = t_world.xy / DETAIL_TILE;
    vec2 dgx = dFdx(duv);
    vec2 dgy = dFdy(duv);
    vec3 baked = terrain_light(t_world);
    vec3 macro_c =
        2.0 * texture(macro_tex, (t_world.xy - vec2(g.terrain.x)) / (g.terrain.y * g.terrain.z))
                  .rgb;
    float fog = fog_factor(t_world);
    if (fog >= 1.0) {
        out_color = vec4(g.fog_color.rgb, 1.0);
        return;
    }
    float w[8] = float[8](w0.r, w0.g, w0.b, w0.a, w1.r, w1.g, w1.b, w1.a);
    float total = 0.0;
    for (int i = 0; i < KR_TERRAIN_WEIGHTS; ++i) {
        total += w[i];
    }
    vec3 c = weighed_layers(materials, w, KR_MATERIAL_LAYERS, total, muv, gx, gy);
    if (g.terrain.w > 0.0) {
        c *= pow(macro_c, vec3(2.2));
    }
    vec3 lit = c * baked;
    vec3 n = normalize(t_normal);
    float dist = distance(t_world, g.camera.xyz);
    float nfade = 1.0 - smoothstep(NORMAL_NEAR, NORMAL_FAR, dist);
#if KR_NORMAL_LAYERS > 0
    if (g.extras.x > 0.0 && nfade > 0.0) {
        vec3 tn =
            weighed_layers(terrain_normals, w, KR_NORMAL_LAYERS, total, muv, gx, gy) * 2.0 - 1.0;
        vec3 ng = normalize(t_normal);
        // Tangent frame of the world-XY mapping; the image's +Y is -v.
        vec3 tx = normalize(vec3(1.0, 0.0, 0.0) - ng * ng.x);
        vec3 ty = cross(ng, tx);
        float s = g.extras.x * nfade;
        vec3 np = normalize(tx * tn.x * s - ty * tn.y * s + ng * max(tn.z, 0.05));
        lit *= relief(np, ng);
        n = np;
    }
#endif
#if KR_TERRAIN_LIGHTS
    if (g.light_info.x > 0.0) {
        // A little of the light's own colour shows even on saturated ground.
        lit += (c + 0.25) * point_lights_of(t_world, n, t_lights);
    }
#endif
    float fade = 1.0 - clamp(dist / DETAIL_FADE, 0.0, 1.0);
    if (fade > 0.0) {
        vec3 d = 2.0 * textureGrad(detail_tex, duv, dgx, dgy).rgb;
        lit *= mix(vec3(1.0), d, fade);
    }
    out_color = vec4(mix(lit, g.fog_color.rgb, fog), 1.0);
}
#ifdef KR_ENTRY_fs_terrain
void fs_terrain() { terrain_fragment(); }
#endif
#ifdef KR_ENTRY_fs_terrain_unlit
void fs_terrain_unlit() { terrain_fragment(); }
#endif
#endif

#if defined(KR_ENTRY_vs_terrain_shadow) || defined(KR_ENTRY_fs_terrain_shadow)
// How dark caster k makes a ground point, 0..1: the silhouette in its atlas
// tile, filtered, fading towards the end of the shadow's reach.
float caster_shadow(uint k, vec3 world) {
    ShadowCaster c = casters[k];
    float r = c.center.w;
    float len = c.dir.w;
    vec3 rel = world - c.center.xyz;
    float along = dot(rel, c.dir.xyz);
    float x = dot(rel, c.u.xyz) / r;
    float y = dot(rel, c.v.xyz) / r;
    // Outside the caster's box nothing darkens. The taps below run as a
    // loop of as many rounds as the pixel needs, none outside the box: a
    // rasteriser that runs a group of pixels together leaves the loop as
    // soon as no pixel of the group is inside, where a branch around the
    // taps would sample them for every pixel of the span.
    bool inside = along >= -r && along <= len && abs(x) < 1.0 && abs(y) < 1.0;
    vec2 tile = vec2(mod(c.v.w, 8.0), floor(c.v.w / 8.0));
    float texel = 1.0 / g.light_info.y;
    float quality = g.light_info.z;
    vec2 centre = vec2(x * 0.5 + 0.5, 0.5 - y * 0.5);
    vec2 lo = vec2(0.5 * texel);
    vec2 hi = vec2(1.0 - 0.5 * texel);
    float t = clamp((along + r) / max(len, 0.001), 0.0, 1.0);
    bool high = quality > 1.5;
    float radius = texel * (high ? mix(1.2, 10.0, t) : mix(1.2, 5.0, t));
    int taps = quality < 0.5 ? 1 : (high ? 16 : 8);
    int rounds = inside ? taps : 0;
    float sum = 0.0;
    for (int i = 0; i < rounds; ++i) {
        float angle = float(i) * 2.39996 + 0.5;
        float d = quality < 0.5 ? 0.0 : sqrt((float(i) + 0.5) / float(taps)) * radius;
        vec2 local = clamp(centre + vec2(cos(angle), sin(angle)) * d, lo, hi);
        sum += textureLod(shadow_atlas, (tile + local) / 8.0, 0.0).r;
    }
    if (!inside) {
        return 0.0;
    }
    if (quality < 0.5) {
        return c.u.w * sum;
    }
    return c.u.w * (sum / float(taps)) * (1.0 - smoothstep(0.6, 1.0, t));
}
#endif

#ifdef KR_ENTRY_vs_terrain_shadow
layout(location = 0) out vec3 t_world;
layout(location = 1) flat out uint t_caster;
void vs_terrain_shadow() {
    gl_Position = g.view_proj * vec4(pos, 1.0);
    t_world = pos;
    t_caster = uint(gl_BaseInstanceARB + gl_InstanceID);
}
#endif

#ifdef KR_ENTRY_fs_terrain_shadow
layout(location = 0) in vec3 t_world;
layout(location = 1) flat in uint t_caster;
layout(location = 0) out vec4 out_color;
// The blend multiplies the colour under it by to_linear(1 - s): the
// darkening acts on display values, and fog weakens it.
void fs_terrain_shadow() {
    float s = caster_shadow(t_caster, t_world);
    float f = to_linear(vec3(1.0 - s)).x;
    out_color = vec4(0.0, 0.0, 0.0, (1.0 - f) * (1.0 - fog_factor(t_world)));
}
#endif

#ifdef KR_ENTRY_vs_shadow_atlas
// An orthographic view along the light maps the box's cross-section onto
// the tile the viewport picks.
void vs_shadow_atlas() {
    vec3 world;
    vec3 n;
    pose_vertex(world, n);
    ShadowCaster c = casters[pose.y];
    vec3 p = world - c.center.xyz;
    gl_Position = vec4(dot(p, c.u.xyz) / c.center.w, dot(p, c.v.xyz) / c.center.w, 0.5, 1.0);
}
#endif

#ifdef KR_ENTRY_fs_shadow_atlas
layout(location = 0) out vec4 out_color;
void fs_shadow_atlas() { out_color = vec4(1.0); }
#endif

#if defined(KR_ENTRY_vs_sky) || defined(KR_ENTRY_fs_sky) || defined(KR_ENTRY_vs_sky_sprite) || \
    defined(KR_ENTRY_fs_sky_sprite)
uniform sampler2DArray sky_faces;
uniform sampler2DArray sky_sprite_tex;
layout(std140) uniform SkySprites { vec4 info[3]; } sky;
// Whether the sun glow can be on, fixed when the pipeline is made. A
// rasteriser that runs every branch on every pixel then pays for no glow
// the settings leave out.
#ifndef KR_SUN_GLOW
#define KR_SUN_GLOW 1
#endif
#endif

#ifdef KR_ENTRY_vs_sky
layout(location = 0) in vec3 dir;
layout(location = 1) in vec2 uv;
layout(location = 2) in uint layer;
layout(location = 0) out vec3 s_dir;
layout(location = 1) out vec2 s_uv;
layout(location = 2) flat out uint s_layer;
// The box sits at infinite distance: every fragment is pinned to the far
// plane, so the sky fills only what nothing nearer covered.
void vs_sky() {
    vec4 p = g.view_proj * vec4(g.camera.xyz + dir, 1.0);
    gl_Position = p.xyww;
    s_dir = dir;
    s_uv = uv;
    s_layer = layer;
}
#endif

#ifdef KR_ENTRY_vs_sky_sprite
layout(location = 0) out vec3 s_dir;
layout(location = 1) out vec2 s_uv;
layout(location = 2) flat out uint s_sprite;
// Sky sprite k (six vertices each) is the square of its image on the plane
// that touches the sky at its direction s, with axes right = normalize(s x
// z) and up = right x s and half-size tan(angular size): the view rays
// through it are the ones its image covers, so only its own pixels pay for
// it. Pinned to the far plane like the box, over which it is drawn.
void vs_sky_sprite() {
    const vec2 corners[6] = vec2[6](vec2(-1.0, -1.0), vec2(1.0, -1.0), vec2(1.0, 1.0),
                                    vec2(-1.0, -1.0), vec2(1.0, 1.0), vec2(-1.0, 1.0));
    int k = gl_VertexID / 6;
    vec2 c = corners[gl_VertexID % 6];
    vec4 s = sky.info[1 + k];
    vec3 right = normalize(cross(s.xyz, vec3(0.0, 0.0, 1.0)));
    vec3 up = cross(right, s.xyz);
    vec3 dir = s.xyz + (right * c.x + up * c.y) * s.w;
    vec4 p = g.view_proj * vec4(g.camera.xyz + dir, 1.0);
    gl_Position = p.xyww;
    s_dir = dir;
    s_uv = vec2(c.x, -c.y) * 0.5 + 0.5;
    s_sprite = uint(k);
}
#endif

#ifdef KR_ENTRY_fs_sky_sprite
layout(location = 0) in vec3 s_dir;
layout(location = 1) in vec2 s_uv;
layout(location = 2) flat in uint s_sprite;
layout(location = 0) out vec4 out_color;
// Blended over the fogged box by its alpha: the same as laying the image
// over the box's colour before the horizon's fog, since both mixes are
// linear.
void fs_sky_sprite() {
    vec3 d = normalize(s_dir);
    vec4 t = texture(sky_sprite_tex, vec3(s_uv, float(s_sprite)));
    float f = 1.0 - smoothstep(0.0, 0.35, d.z);
    out_color = vec4(mix(t.rgb, g.fog_color.rgb, f), t.a);
}
#endif

#ifdef KR_ENTRY_fs_sky
layout(location = 0) in vec3 s_dir;
layout(location = 1) in vec2 s_uv;
layout(location = 2) flat in uint s_layer;
layout(location = 0) out vec4 out_color;

void fs_sky() {
    vec3 d = normalize(s_dir);
    vec3 c = texture(sky_faces, vec3(s_uv, float(s_layer))).rgb;
#if KR_SUN_GLOW
    if (g.extras.w > 0.0) {
        float s = max(dot(d, g.sun_dir.xyz), 0.0);
        c += g.sun_color.rgb * g.extras.w * (pow(s, 900.0) * 6.0 + pow(s, 24.0) * 0.35);
    }
#endif
    float f = 1.0 - smoothstep(0.0, 0.35, d.z);
    out_color = vec4(mix(c, g.fog_color.rgb, f), 1.0);
}
#endif
