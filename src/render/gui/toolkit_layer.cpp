/*
 * Runs the toolkit side of the GUI: it creates a context with its fonts and GPU pipeline, adds
 * font sizes as texts ask for them, and brackets each toolkit frame. The atlas's list of font
 * inputs doubles as the index of what is baked, by family name and pixel size. A lookup that
 * misses its size leaves a request in a record hung on the context. The next new_gui_frame serves
 * the requests, uploads the atlas if it changed, and only then lets the toolkit start the frame.
 * install_fonts has to run before lookups, since it adds the families and attaches that record.
 */
#include "render/gui/toolkit_layer.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/panic.h"
#include "render/gui/toolkit_renderer.h"

namespace kr::render {

// The GLSL source of both stages: create_gui_layer puts its own lines in front and takes the entry
// points vs_toolkit and fs from the one module.
extern const char* const kGuiShaderGlsl;

// The old context is read in the initialiser, before the body replaces it, so scopes nest: each
// one puts back what it found, a null context included.
ToolkitContextScope::ToolkitContextScope(ImGuiContext* context)
    : previous_(ImGui::GetCurrentContext()) {
    ImGui::SetCurrentContext(context);
}

ToolkitContextScope::~ToolkitContextScope() {
    ImGui::SetCurrentContext(previous_);
}

namespace {

// The toolkit works on its current context: each call here makes the
// layer's context current for its span and puts the caller's back.
// Latin-1 and the general punctuation (dashes, curly quotes, ellipsis).
const ImWchar kFaceGlyphRanges[] = {0x0020, 0x00FF, 0x2000, 0x206F, 0};

struct Family {
    const char* name;
    const UiFontFace* face;
};

// The families in the atlas's order: the first font is the toolkit's
// default, for texts that name no family.
std::vector<Family> theme_families() {
    const UiFontPair pair = ui_font();
    return {{"proportional", &pair.regular},
            {"kr-game", &pair.regular},
            {"kr-heading", &pair.bold},
            {"kr-display", &display_font()}};
}

// The theme's family of that name; none (a null face) for another name.
Family theme_family(std::string_view family) {
    for (const Family& f : theme_families()) {
        if (family == f.name) {
            return f;
        }
    }
    return {nullptr, nullptr};
}

// The toolkit's own font is drawn at 13 pixels beside faces of 18.
constexpr float kFallbackPixels = 13.0f;

// The horizontal oversampling of a bake: sub-pixel placement matters for
// small texts only.
int oversampling(float pixels) {
    // For example 23 pixels gives 3, 24 to 47 give 2, and 48 upwards gives 1. bake_area uses the
    // same steps, so a change here also changes how many sizes fit.
    return pixels < 24.0f ? 3 : pixels < 48.0f ? 2 : 1;
}

// Adds a family's face at `pixels`, the toolkit's own font merged in for the
// glyphs the face lacks, at the same proportion at every size.
void add_family(ImFontAtlas& atlas, const Family& family, float pixels) {
    ImFontConfig face;
    // Left at its default of true, this would hand the program's own bytes to the atlas, which
    // would later release them with IM_FREE.
    face.FontDataOwnedByAtlas = false;
    // The name is the key that bake_of, gui_font and gui_font_at compare, so a family name has to
    // fit the fixed array: a truncated one would never match.
    std::snprintf(face.Name, sizeof(face.Name), "%s", family.name);
    if (pixels != kToolkitFontPixels) {
        face.OversampleH = oversampling(pixels);
    }
    // The atlas only reads the bytes, which live in the program.
    void* bytes = const_cast<std::uint8_t*>(family.face->bytes.data());
    // The atlas keeps the pointer to the glyph ranges and reads it when it builds, so the table
    // must outlive this call.
    atlas.AddFontFromMemoryTTF(bytes, static_cast<int>(family.face->bytes.size()), pixels, &face,
                               kFaceGlyphRanges);
    ImFontConfig fallback;
    // A merged input goes into the font added last, so this must directly follow the face's own
    // call.
    fallback.MergeMode = true;
    if (pixels != kToolkitFontPixels) {
        // At 36 pixels the fallback is 13 * 36 / 18 = 26. At the first size no size is set, and
        // AddFontDefault uses its own 13.
        fallback.SizePixels = kFallbackPixels * pixels / kToolkitFontPixels;
    }
    atlas.AddFontDefault(&fallback);
}

// The atlas's bake of a family at exactly `pixels`, or none.
ImFont* bake_of(const ImFontAtlas& atlas, std::string_view family, float pixels) {
    for (const ImFontConfig& config : atlas.ConfigData) {
        // Merged fallback inputs are skipped because they belong to a font already listed under
        // its face. Comparing floats exactly works here: the sizes are whole numbers, 18 or a
        // converted int.
        if (!config.MergeMode && config.SizePixels == pixels && family == config.Name) {
            return config.DstFont;
        }
    }
    return nullptr;
}

// Takes a font and its inputs out of the atlas; the next build closes the gap.
void remove_font(ImFontAtlas& atlas, ImFont* font) {
    // Runs backwards because an erase shifts the later inputs down. The face and its merged
    // fallback point at the same font, so both are taken out.
    for (int i = atlas.ConfigData.Size - 1; i >= 0; --i) {
        ImFontConfig& config = atlas.ConfigData[i];
        if (config.DstFont == font) {
            // Erasing an input runs no destructor that would free its buffer, so one the atlas
            // owns is released first.
            if (config.FontDataOwnedByAtlas) {
                IM_FREE(config.FontData);
            }
            atlas.ConfigData.erase(atlas.ConfigData.Data + i);
        }
    }
    atlas.Fonts.find_erase(font);
    // Pointers handed out for this font dangle from here on, so a font from gui_font_at must not
    // be kept across calls of bake_requested_fonts.
    IM_DELETE(font);
}

// The sizes baked besides each family's first one and the sizes asked for,
// kept with the context: a context hook owns it and frees it when the
// context goes.
struct FontBakes {
    struct Bake {
        std::string family;
        int pixels = 0;
        // The last frame a text was drawn from it.
        std::uint64_t drawn = 0;
    };
    // Each entry stands for one font in the atlas, so the two have to be added and removed
    // together. First sizes are not listed and so are never dropped.
    std::vector<Bake> extra;
    // Family and size pairs without duplicates, held until the next bake_requested_fonts.
    std::vector<std::pair<std::string, int>> wanted;
    // Raised by each bake_requested_fonts.
    std::uint64_t frame = 1;
};

// What a bake adds to the atlas, in oversampled square pixels.
std::size_t bake_area(int pixels) {
    // 20 pixels costs 20 * 20 * 3 = 1200. 128 pixels costs 16384, so four such bakes fill
    // kMaxBakeArea exactly.
    const auto p = static_cast<std::size_t>(pixels);
    return p * p * static_cast<std::size_t>(oversampling(static_cast<float>(pixels)));
}

// The hooks' owner mark of the bake record ("krfb").
constexpr ImGuiID kFontBakesOwner = 0x6b726662u;

// Null means that install_fonts has not yet run on this context.
FontBakes* font_bakes(ImGuiContext* context) {
    for (ImGuiContextHook& hook : context->Hooks) {
        if (hook.Owner == kFontBakesOwner && hook.Type == ImGuiContextHookType_Shutdown) {
            return static_cast<FontBakes*>(hook.UserData);
        }
    }
    return nullptr;
}

// Finds the record before making one, so installing fonts again reuses it instead of adding a
// second hook.
FontBakes& attach_font_bakes(ImGuiContext* context) {
    if (FontBakes* bakes = font_bakes(context)) {
        return *bakes;
    }
    ImGuiContextHook hook;
    hook.Type = ImGuiContextHookType_Shutdown;
    hook.Owner = kFontBakesOwner;
    auto* bakes = new FontBakes;
    hook.UserData = bakes;
    hook.Callback = [](ImGuiContext*, ImGuiContextHook* own) {
        delete static_cast<FontBakes*>(own->UserData);
        own->UserData = nullptr;
    };
    // The toolkit stores a copy of the hook, so the local one may go out of scope; the record
    // itself lives on the heap.
    ImGui::AddContextHook(context, &hook);
    return *bakes;
}

// Works on the current context's atlas, so the caller must hold a ToolkitContextScope for the
// layer.
void upload_font_atlas(GuiLayer& layer) {
    ToolkitRenderer& r = *layer.renderer;
    ImGuiIO& io = ImGui::GetIO();
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    // Builds the atlas first if that has not happened yet. The pixels belong to the atlas, which
    // is why the multiplication below works on a copy: done in place, a second upload could
    // multiply them twice.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    const auto w = static_cast<std::uint32_t>(std::max(width, 0));
    const auto h = static_cast<std::uint32_t>(std::max(height, 0));
    std::vector<std::uint8_t> premultiplied(pixels, pixels + std::size_t{w} * h * 4);
    for (std::size_t i = 0; i < premultiplied.size(); i += 4) {
        const unsigned a = premultiplied[i + 3];
        for (std::size_t c = 0; c < 3; ++c) {
            // Adding 127 rounds to nearest instead of down. A white texel with alpha 64 becomes
            // (255 * 64 + 127) / 255 = 64 in each colour channel.
            premultiplied[i + c] =
                static_cast<std::uint8_t>((premultiplied[i + c] * a + 127) / 255);
        }
    }
    // Coverage, not a picture: never decoded as sRGB.
    r.font_texture = new_gui_texture(r.device, r.queue, r.texture_layout, r.sampler({}), false, w,
                                     h, premultiplied);
    // The id is the address of the renderer's record, which is assigned in place, so it stays the
    // same from upload to upload.
    io.Fonts->SetTexID(gui_texture_id(r.font_texture));
}

}  // namespace

// Constructor and destructor are defined here because the unique_ptr member needs ToolkitRenderer
// to be a complete type.
GuiLayer::GuiLayer() = default;

GuiLayer::~GuiLayer() {
    // DestroyContext takes null to mean the current context, so without this test an unfilled
    // layer would destroy someone else's. Destroying the context also runs the hook that frees the
    // font bake record.
    if (context != nullptr) {
        ImGui::DestroyContext(context);
    }
}

float gui_zoom_for(std::uint32_t width, std::uint32_t height) {
    const float w = static_cast<float>(width) / 1280.0f;
    const float h = static_cast<float>(height) / 720.0f;
    const float fit = std::isnan(h) ? w : std::min(w, h);
    // 1920 x 1080 gives 1.5, and 2560 x 720 gives min(2, 1) = 1. The floor also keeps a window of
    // size 0 from giving a zoom of 0, by which begin_gui_frame would divide.
    return std::max(fit, 0.5f);
}

void fit_gui_zoom(GuiLayer& layer, std::uint32_t width, std::uint32_t height) {
    const float zoom = gui_zoom_for(width, height);
    // One pixel of width moves the ratio by 1 / 1280, about 0.0008, so a real resize passes while
    // rounding noise leaves the zoom alone.
    if (std::abs(zoom - layer.zoom) > 0.0001f) {
        layer.zoom = zoom;
    }
}

void premultiply_style_colours(ImGuiContext* context) {
    ToolkitContextScope scope(context);
    for (ImVec4& colour : ImGui::GetStyle().Colors) {
        colour.x *= colour.w;
        colour.y *= colour.w;
        colour.z *= colour.w;
    }
}

int font_bake_pixels(float points, float pixels_per_point) {
    const float pixels = std::round(points * pixels_per_point);
    // Written as a negation so that NaN, which fails every comparison, also ends at the minimum.
    if (!(pixels >= static_cast<float>(kMinBakePixels))) {
        return kMinBakePixels;
    }
    // The upper bound is applied before the cast, as converting a float too large for an int is
    // undefined. 14 points at 1.5 gives 21; 100 points at 2 gives 128.
    return static_cast<int>(std::min(pixels, static_cast<float>(kMaxBakePixels)));
}

void install_fonts(ImGuiContext* context) {
    ToolkitContextScope scope(context);
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    // Destroys the old fonts, so pointers to them are invalid afterwards, and leaves the atlas
    // unbuilt, which makes new_gui_frame upload it.
    atlas.Clear();
    for (const Family& family : theme_families()) {
        add_family(atlas, family, kToolkitFontPixels);
    }
    FontBakes& bakes = attach_font_bakes(context);
    // The old bakes went with the cleared atlas; entries left here would name fonts that no longer
    // exist.
    bakes.extra.clear();
    bakes.wanted.clear();
}

ImFont* gui_font(ImGuiContext* context, std::string_view family) {
    // The atlas's font inputs name the families; each face's input points
    // at its font from the moment it is added, before the atlas is built.
    // A family's first input is its first size.
    for (const ImFontConfig& config : context->IO.Fonts->ConfigData) {
        if (!config.MergeMode && family == config.Name) {
            return config.DstFont;
        }
    }
    return nullptr;
}

ImFont* gui_font_at(ImGuiContext* context, std::string_view family, int pixels) {
    const auto wanted = static_cast<float>(pixels);
    ImFont* nearest = nullptr;
    float nearest_pixels = 0.0f;
    for (const ImFontConfig& config : context->IO.Fonts->ConfigData) {
        if (config.MergeMode || family != config.Name) {
            continue;
        }
        const float off = std::abs(config.SizePixels - wanted);
        const float best = std::abs(nearest_pixels - wanted);
        // With 18 and 24 baked and 21 wanted, both are 3 away and the 24 wins. The null test is
        // needed because the starting size of 0 is no real bake.
        if (nearest == nullptr || off < best ||
            (off == best && config.SizePixels > nearest_pixels)) {
            nearest = config.DstFont;
            nearest_pixels = config.SizePixels;
        }
    }
    FontBakes* bakes = font_bakes(context);
    if (nearest == nullptr || bakes == nullptr) {
        return nearest;
    }
    if (nearest_pixels == wanted) {
        for (FontBakes::Bake& bake : bakes->extra) {
            if (bake.pixels == pixels && bake.family == family) {
                // Marks the size as in use this frame, which keeps the next bake_requested_fonts
                // from dropping it. The first size has no entry and needs none.
                bake.drawn = bakes->frame;
            }
        }
    } else if (std::find(bakes->wanted.begin(), bakes->wanted.end(),
                         std::pair<std::string, int>(family, pixels)) == bakes->wanted.end()) {
        // A text drawn many times in a frame asks once. The size is recorded as given; the bounds
        // are applied by font_bake_pixels, not here.
        bakes->wanted.emplace_back(family, pixels);
    }
    return nearest;
}

bool bake_requested_fonts(ImGuiContext* context) {
    FontBakes* bakes = font_bakes(context);
    if (bakes == nullptr) {
        return false;
    }
    // Takes the number of the frame that just ended and advances the counter before the early
    // return below, so frames without requests count too.
    const std::uint64_t frame = bakes->frame++;
    ImFontAtlas& atlas = *context->IO.Fonts;
    if (bakes->wanted.empty()) {
        return false;
    }
    // Changing the atlas moves no font: the fonts a running frame holds
    // stay valid.
    const bool locked = atlas.Locked;
    // The toolkit locks the atlas during a frame and asserts when a font is added to a locked one;
    // the former state is restored at the end.
    atlas.Locked = false;
    bool changed = false;
    for (const auto& wanted : bakes->wanted) {
        // Named copies: lambdas below capture them (clang 14 cannot capture
        // structured bindings).
        const auto family = wanted.first;
        const auto pixels = wanted.second;
        const Family theme = theme_family(family);
        const auto size = static_cast<float>(pixels);
        if (theme.face == nullptr || bake_of(atlas, family, size) != nullptr) {
            continue;
        }
        std::vector<FontBakes::Bake>& extra = bakes->extra;
        const auto in_family = [&](const FontBakes::Bake& bake) { return bake.family == family; };
        const auto over = [&] {
            // The sum starts with the size about to be added, whereas the family count covers only
            // existing bakes. Hence > for the area and >= for the count: seven sizes leave room
            // for an eighth.
            std::size_t area = bake_area(pixels);
            for (const FontBakes::Bake& bake : extra) {
                area += bake_area(bake.pixels);
            }
            return area > kMaxBakeArea ||
                   static_cast<std::size_t>(std::count_if(extra.begin(), extra.end(), in_family)) >=
                       kMaxBakesPerFamily;
        };
        bool room = true;
        while (room && over()) {
            // The size drawn longest ago, the family's own when it has its
            // fill, never one drawn in the last frame.
            const bool full = static_cast<std::size_t>(std::count_if(
                                  extra.begin(), extra.end(), in_family)) >= kMaxBakesPerFamily;
            auto oldest = extra.end();
            for (auto it = extra.begin(); it != extra.end(); ++it) {
                // With frame 10 just ended, a bake drawn in 10 stays, and of two last drawn in 4
                // and 7 the one from 4 goes.
                if ((!full || in_family(*it)) && it->drawn < frame &&
                    (oldest == extra.end() || it->drawn < oldest->drawn)) {
                    oldest = it;
                }
            }
            room = oldest != extra.end();
            if (room) {
                // The font is removed first because finding it still reads the entry that the
                // erase destroys.
                remove_font(atlas,
                            bake_of(atlas, oldest->family, static_cast<float>(oldest->pixels)));
                extra.erase(oldest);
            }
        }
        if (!room) {
            // The request is let go; a text that still wants the size asks again when it is next
            // drawn.
            continue;
        }
        add_family(atlas, theme, size);
        // Stamped as drawn in the frame just ended, so a later request in this same loop cannot
        // push it out again.
        extra.push_back({family, pixels, frame});
        changed = true;
    }
    bakes->wanted.clear();
    if (changed) {
        // One build serves all the sizes added above, as a build rasterises the whole atlas.
        atlas.Build();
    }
    atlas.Locked = locked;
    return changed;
}

bool theme_installed(ImGuiContext* context) {
    return gui_font(context, "kr-heading") != nullptr;
}

std::unique_ptr<GuiLayer> create_gui_layer(const gpu::Device& device, const gpu::Queue& queue,
                                           gpu::TextureFormat format) {
    auto layer = std::make_unique<GuiLayer>();
    {
        ImGuiContext* previous = ImGui::GetCurrentContext();
        layer->context = ImGui::CreateContext();
        // CreateContext leaves the new context current when there was none before, so the previous
        // one is put back explicitly, null included.
        ImGui::SetCurrentContext(previous);
    }
    {
        ToolkitContextScope scope(layer->context);
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        io.BackendRendererName = "korvel";
        // Lets the toolkit make draw lists of more than 65535 vertices with 16-bit indices, so the
        // painting code must add each command's vertex offset.
        io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    }
    premultiply_style_colours(layer->context);
    install_fonts(layer->context);

    auto r = std::make_unique<ToolkitRenderer>();
    r->device = device;
    r->queue = queue;
    r->srgb = is_srgb_format(format);
    r->format = format;
    std::string source = r->srgb ? "#define KR_SRGB_TARGET 1\n" : "";
    // Restarts the line count after the optional define, so shader messages number lines the same
    // way for both kinds of target.
    source += "#line 1\n";
    source += kGuiShaderGlsl;
    const gpu::ShaderModule module = device.create_shader_module(
        {"toolkit", std::move(source), {{"Projection", 0, 0, {}}, {"tex", 1, 0, 1u}}});
    r->projection_layout = device.create_bind_group_layout(
        {"toolkit projection", {{0, gpu::ShaderStage::VERTEX, gpu::BufferBindingLayout{}}}});
    r->texture_layout = gui_texture_layout(device, "toolkit texture");
    gpu::RenderPipelineDescriptor descriptor;
    descriptor.label = "toolkit";
    // The order sets the group numbers: projection is group 0 and texture is group 1, matching the
    // bindings given to the shader module.
    descriptor.layout =
        device.create_pipeline_layout({"toolkit", {r->projection_layout, r->texture_layout}});
    descriptor.vertex.module = module;
    descriptor.vertex.entry_point = "vs_toolkit";
    descriptor.vertex.buffers = {{sizeof(ImDrawVert),
                                  gpu::VertexStepMode::vertex,
                                  {{gpu::VertexFormat::float32x2, offsetof(ImDrawVert, pos), 0},
                                   {gpu::VertexFormat::float32x2, offsetof(ImDrawVert, uv), 1},
                                   {gpu::VertexFormat::unorm8x4, offsetof(ImDrawVert, col), 2}}}};
    gpu::ColorTargetState target;
    target.format = format;
    // The source already carries its alpha, so it is added whole: half-transparent white (0.5)
    // over 0.2 gives 0.5 + 0.2 * 0.5 = 0.6.
    const gpu::BlendComponent premultiplied{
        gpu::BlendFactor::one, gpu::BlendFactor::one_minus_src_alpha, gpu::BlendOperation::add};
    target.blend = gpu::BlendState{premultiplied, premultiplied};
    descriptor.fragment = gpu::FragmentState{module, "fs", {target}};
    auto pipeline = device.create_render_pipeline(descriptor);
    if (!pipeline.ok()) {
        platform::panic("graphics: " + pipeline.error());
    }
    r->pipeline = *pipeline;
    for (const bool nearest : {false, true}) {
        for (const bool repeat : {false, true}) {
            const GuiSampling sampling{nearest, repeat};
            r->samplers[ToolkitRenderer::slot(sampling)] = gui_sampler(device, "toolkit", sampling);
        }
    }
    layer->renderer = std::move(r);
    return layer;
}

void new_gui_frame(GuiLayer& layer) {
    ToolkitContextScope scope(layer.context);
    ImGuiIO& io = ImGui::GetIO();
    // Has to come before NewFrame, since texture coordinates taken during a frame would be stale
    // after a rebuild.
    const bool baked = bake_requested_fonts(layer.context);
    if (baked || !io.Fonts->IsBuilt() ||
        io.Fonts->TexID != gui_texture_id(layer.renderer->font_texture)) {
        upload_font_atlas(layer);
    }
    ImGui::NewFrame();
}

void begin_gui_frame(GuiLayer& layer, std::uint32_t window_width, std::uint32_t window_height,
                     float delta_seconds) {
    ToolkitContextScope scope(layer.context);
    ImGuiIO& io = ImGui::GetIO();
    // A 1920 x 1080 window at zoom 1.5 is laid out as 1280 x 720, and the framebuffer scale of 1.5
    // brings it back to window pixels.
    io.DisplaySize = ImVec2(static_cast<float>(window_width) / layer.zoom,
                            static_cast<float>(window_height) / layer.zoom);
    io.DisplayFramebufferScale = ImVec2(layer.zoom, layer.zoom);
    io.DeltaTime = delta_seconds > 1e-6f ? delta_seconds : 1e-6f;
    new_gui_frame(layer);
}

void end_gui_frame(GuiLayer& layer) {
    ToolkitContextScope scope(layer.context);
    // Render also ends the frame if that is still open; its draw data stays valid until the
    // context's next NewFrame.
    ImGui::Render();
}

GuiTexture new_toolkit_texture(GuiLayer& layer, std::uint32_t width, std::uint32_t height,
                               std::span<const std::uint8_t> pixels, GuiSampling sampling) {
    ToolkitRenderer& r = *layer.renderer;
    // Unlike the font atlas, these pixels are a picture, so they follow the target's sRGB setting.
    // The texture's id is the record's address, so take it only once the returned record is in its
    // final place.
    return new_gui_texture(r.device, r.queue, r.texture_layout, r.sampler(sampling), r.srgb, width,
                           height, pixels);
}

GuiTexture toolkit_texture_over(GuiLayer& layer, const gpu::Texture& texture,
                                const gpu::TextureView& view, std::uint32_t width,
                                std::uint32_t height, GuiSampling sampling) {
    ToolkitRenderer& r = *layer.renderer;
    GuiTexture over = gui_texture_over(r.device, r.texture_layout, r.sampler(sampling), texture,
                                       view, width, height);
    // Without this mark paint_menu_gui could count the image as still and go on showing an old
    // picture from its kept layers.
    over.live = true;
    return over;
}

}  // namespace kr::render
