// The engine's flat GUI and the GUI toolkit's triangles, one fragment stage
// for both: a texture (the glyph atlas, a white pixel, the toolkit's font
// atlas or an image) times the vertex colour.
//
// vs: the engine's quads. Positions arrive in clip space, colours in the
// values the blend works in (linear on an sRGB target).
// vs_toolkit: the toolkit's triangles. Positions in the toolkit's display
// units, colours premultiplied by their alpha (the pipeline blends 1,
// 1 - source alpha), textures premultiplied as well.

#ifdef KR_VERTEX
layout(location = 0) in vec2 pos;
layout(location = 1) in vec2 uv;
layout(location = 2) in vec4 color;
out vec2 v_uv;
out vec4 v_color;
#endif

#ifdef KR_ENTRY_vs
void vs() {
    gl_Position = vec4(pos, 0.0, 1.0);
    v_uv = uv;
    v_color = color;
}
#endif

#ifdef KR_ENTRY_vs_toolkit
layout(std140) uniform Projection {
    // xy scale and zw offset from display units to clip space.
    vec4 transform;
};

// The toolkit's colours are sRGB values; on an sRGB target the blend works
// on linear ones, so the premultiplied colour is undone, decoded and
// premultiplied again.
vec4 blend_space(vec4 c) {
#ifdef KR_SRGB_TARGET
    if (c.a <= 0.0) {
        return c;
    }
    vec3 s = clamp(c.rgb / c.a, 0.0, 1.0);
    vec3 low = s / 12.92;
    vec3 high = pow((s + 0.055) / 1.055, vec3(2.4));
    return vec4(mix(high, low, vec3(lessThanEqual(s, vec3(0.04045)))) * c.a, c.a);
#else
    return c;
#endif
}

void vs_toolkit() {
    gl_Position = vec4(pos * transform.xy + transform.zw, 0.0, 1.0);
    v_uv = uv;
    v_color = blend_space(color);
}
#endif

#ifdef KR_FRAGMENT
uniform sampler2D tex;
in vec2 v_uv;
in vec4 v_color;
layout(location = 0) out vec4 out_color;
void fs() { out_color = texture(tex, v_uv) * v_color; }
#endif
