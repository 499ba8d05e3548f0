// The engine's flat GUI: coloured quads, textured by the glyph atlas or by a
// white pixel. Positions arrive in clip space, colours in the values the
// blend works in (linear on an sRGB target).

#ifdef KR_VERTEX
layout(location = 0) in vec2 pos;
layout(location = 1) in vec2 uv;
layout(location = 2) in vec4 color;
out vec2 v_uv;
out vec4 v_color;
void vs() {
    gl_Position = vec4(pos, 0.0, 1.0);
    v_uv = uv;
    v_color = color;
}
#endif

#ifdef KR_FRAGMENT
uniform sampler2D tex;
in vec2 v_uv;
in vec4 v_color;
layout(location = 0) out vec4 out_color;
void fs() { out_color = texture(tex, v_uv) * v_color; }
#endif
