#pragma once

// The GUI toolkit's layer (Dear ImGui): one context with the program's fonts
// installed and our own renderer of its draw data through the GPU layer.
// Toolkit colours are premultiplied: the renderer blends (1, 1 - source
// alpha) and premultiplies the toolkit's font atlas and style colours.

#include <cstdint>
#include <memory>

#include "render/gpu/gpu.h"
#include "render/gui/gui_draw.h"

struct ImGuiContext;

namespace kr::render {

struct ToolkitRenderer;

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
// depth, one sample).
std::unique_ptr<GuiLayer> create_gui_layer(const gpu::Device& device, const gpu::Queue& queue,
                                           gpu::TextureFormat format);

// zoom = max(min(width / 1280, height / 720), 0.5), applied when it moves by
// more than 0.0001 (a height ratio that is not a number falls back to the
// width ratio).
float gui_zoom_for(std::uint32_t width, std::uint32_t height);
void fit_gui_zoom(GuiLayer& layer, std::uint32_t width, std::uint32_t height);

// Replaces the context's fonts with the theme's families.
void install_fonts(ImGuiContext* context);
bool theme_installed(ImGuiContext* context);

// Paints the context's last rendered draw data over the target in one
// command buffer and render pass labelled `label` ("menu", "hud").
void paint_gui(GuiLayer& layer, const DrawTarget& target, const char* label);

}  // namespace kr::render
