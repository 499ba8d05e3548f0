#pragma once

// The GUI toolkit's layer (Dear ImGui): one context with the program's fonts
// installed and our own renderer of its draw data through the GPU layer.
// Toolkit colours are premultiplied: the renderer blends (1, 1 - source
// alpha) and premultiplies the toolkit's font atlas and style colours.
// A texture a toolkit image shows is a GuiTexture made for the layer; its
// ImTextureID is the record's address (gui_texture_id).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "render/gpu/gpu.h"
#include "render/gui/gui_draw.h"

struct ImGuiContext;
struct ImFont;

namespace kr::render {

struct ToolkitRenderer;

// Makes `context` the toolkit's current one until the scope ends, then
// gives the previous one back.
class ToolkitContextScope {
public:
    explicit ToolkitContextScope(ImGuiContext* context);
    ~ToolkitContextScope();
    ToolkitContextScope(const ToolkitContextScope&) = delete;
    ToolkitContextScope& operator=(const ToolkitContextScope&) = delete;

private:
    ImGuiContext* previous_;
};

struct GuiLayer {
    ImGuiContext* context = nullptr;
    std::unique_ptr<ToolkitRenderer> renderer;
    // The canvas zoom: DisplaySize = window / zoom, framebuffer scale = zoom.
    float zoom = 1.0f;
    GuiLayer();
    GuiLayer(const GuiLayer&) = delete;
    GuiLayer& operator=(const GuiLayer&) = delete;
    ~GuiLayer();
};

// A new context with the fonts installed and a renderer for `format` (no
// depth, one sample). The context writes no settings file.
std::unique_ptr<GuiLayer> create_gui_layer(const gpu::Device& device, const gpu::Queue& queue,
                                           gpu::TextureFormat format);

// zoom = max(min(width / 1280, height / 720), 0.5): the menus are laid out
// on a 1280 x 720 canvas. fit_gui_zoom applies it only when it moves by more
// than 0.0001.
float gui_zoom_for(std::uint32_t width, std::uint32_t height);
void fit_gui_zoom(GuiLayer& layer, std::uint32_t width, std::uint32_t height);

// The font size the theme's families are first rasterised at, in pixels:
// the toolkit's own widgets draw at it, and a text draws from it until its
// own size is baked.
inline constexpr float kToolkitFontPixels = 18.0f;

// Fonts are baked at the sizes in use. A text scaled from a raster of
// another size is soft, and a fixed ladder of sizes would either scale too
// or fill the atlas with sizes nobody draws, so each family is rasterised
// again at the whole physical pixel sizes its texts are drawn at: a lookup
// (gui_font_at) names the size it wants, gets the nearest bake there is
// and, when that is not the size, leaves a request; between frames
// bake_requested_fonts adds the sizes asked for and builds the atlas again
// (new_gui_frame does it before the upload), so from the next frame on the
// text draws one texel per physical pixel. A build takes some 20 ms for a
// menu's sizes, once per new size.
// The atlas stays bounded: sizes are whole pixels within [kMinBakePixels,
// kMaxBakePixels], each family keeps at most kMaxBakesPerFamily sizes
// besides its first one, all of them together cover at most kMaxBakeArea
// (the sum of pixels squared times the horizontal oversampling; the atlas
// then stays within 2048 x 4096), and the size drawn longest ago is dropped
// first when room is needed. A size is never dropped for another in the
// frame that drew it, so a frame asking for more sizes than fit keeps the
// nearest bakes for the rest instead of building the atlas again every
// frame. Large sizes are rasterised with less horizontal oversampling: they
// need no sub-pixel help and would fill the atlas.
inline constexpr int kMinBakePixels = 6;
inline constexpr int kMaxBakePixels = 128;
inline constexpr std::size_t kMaxBakesPerFamily = 8;
inline constexpr std::size_t kMaxBakeArea = 65536;

// The pixel size a text of `points` at `pixels_per_point` is baked at:
// round(points x pixels_per_point) within the bounds.
int font_bake_pixels(float points, float pixels_per_point);

// Replaces the context's fonts with the theme's families: the toolkit's
// proportional default (its first font), "kr-game", "kr-heading" and
// "kr-display", each its face with the toolkit's own font merged in for the
// glyphs the face lacks. The layer builds the atlas before the next frame.
// Call it between frames: the fonts a running frame uses stay until it ends.
void install_fonts(ImGuiContext* context);
// Whether the context's fonts include the "kr-heading" family.
bool theme_installed(ImGuiContext* context);
// The context's font of a family at its first size, or none.
ImFont* gui_font(ImGuiContext* context, std::string_view family);
// The context's bake of a family nearest to `pixels` (the larger one on a
// tie), or none; when it is not of that size, the size is asked for. The
// atlas must be built.
ImFont* gui_font_at(ImGuiContext* context, std::string_view family, int pixels);
// Adds the sizes asked for since the last call that fit and builds the
// atlas again; whether it did (its texture must then be uploaded again).
// Each call is one frame for the choice of sizes to drop. Call it between
// frames; within a frame only on a context whose atlas is not on a GPU (the
// frame's texture coordinates go stale, the fonts stay where they are).
bool bake_requested_fonts(ImGuiContext* context);

// The style's colours multiplied by their alpha, as the renderer blends.
void premultiply_style_colours(ImGuiContext* context);

// Starts a toolkit frame on the layer whose input (display size and scale,
// delta time, events) was fed already (apply_gui_input); the font atlas is
// (re)built and uploaded first when the fonts changed.
void new_gui_frame(GuiLayer& layer);
// Starts a toolkit frame with no window input: display size = window size / zoom,
// framebuffer scale = zoom, the delta time (raised to a tiny positive value:
// the toolkit refuses 0).
void begin_gui_frame(GuiLayer& layer, std::uint32_t window_width, std::uint32_t window_height,
                     float delta_seconds);
// Ends the frame: the draw data paint_gui paints.
void end_gui_frame(GuiLayer& layer);

// A texture for the layer's images, from RGBA pixels (premultiplied by the
// caller), sampled as sRGB on an sRGB target and as `sampling` says.
GuiTexture new_toolkit_texture(GuiLayer& layer, std::uint32_t width, std::uint32_t height,
                               std::span<const std::uint8_t> pixels, GuiSampling sampling = {});
// The same over a texture drawn elsewhere (a render target made for
// sampling), width x height texels: a live texture, its picture changing
// under the same record.
GuiTexture toolkit_texture_over(GuiLayer& layer, const gpu::Texture& texture,
                                const gpu::TextureView& view, std::uint32_t width,
                                std::uint32_t height, GuiSampling sampling = {});
inline void* gui_texture_id(const GuiTexture& texture) {
    return const_cast<GuiTexture*>(&texture);
}

// Paints the context's last rendered draw data over the target in one
// command buffer and render pass labelled `label` ("menu", "hud"); no pass
// when there is nothing to draw. batches counts the draw calls.
GuiDrawStats paint_gui(GuiLayer& layer, const DrawTarget& target, const char* label);
// The same for a menu shown alone: the target cleared to kFrameClearColour
// and the draw data painted over it. While the draw data stays the same the
// picture is copied from layers kept from the frame that drew it, and only
// the rectangle of the live textures' commands is drawn again (layer_reused
// says so); a target a copy cannot write is painted whole. The picture is
// the one paint_gui gives over clear_pass.
GuiDrawStats paint_menu_gui(GuiLayer& layer, const DrawTarget& target, const char* label);

}  // namespace kr::render
