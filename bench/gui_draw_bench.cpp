// The engine's GUI on the headless device (llvmpipe without a GPU): one
// draw_gui of 200 texts and 200 rectangles over a 1280 x 720 target, and the
// text layout with its glyph cache warm and cold.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "render/device_setup.h"
#include "render/gui/gui_draw.h"
#include "support/headless_gpu.h"

namespace kr::render {
namespace {

// Both grids stay inside the canvas: the texts fill 8 columns by 25 rows, the last at x 1120, y
// 692, and the rectangles fill 20 by 10, the last at x 1216, y 648.
GuiDrawList busy_list() {
    GuiDrawList list;
    list.canvas_width = 1280;
    list.canvas_height = 720;
    for (std::uint32_t i = 0; i < 200; ++i) {
        GuiText text;
        text.text = "Player " + std::to_string(i) + " 1234 pts";
        // Sizes cycle through 10, 14 and 18, so the same character is laid out at three sizes.
        text.size = 10.0f + static_cast<float>(i % 3) * 4.0f;
        text.x = static_cast<float>((i % 8) * 160);
        text.y = static_cast<float>(20 + (i / 8) * 28);
        text.clip = {0, 0, 1280, 720};
        text.outline_colour = i % 4 == 0 ? 0xff000000u : 0u;
        list.texts.push_back(text);
        list.rects.push_back({(i % 20) * 64, (i / 20) * 72, 48, 8, 0x80ffffffu});
    }
    return list;
}

void BM_DrawGui(benchmark::State& state) {
    auto made = test::make_headless_gpu();
    if (!made.ok()) {
        state.SkipWithError(made.error().c_str());
        return;
    }
    const test::HeadlessGpu& g = *made;
    const gpu::TextureFormat format = gpu::TextureFormat::rgba8unorm_srgb;
    gpu::Texture texture = create_capture_texture(g.device, "gui bench", 1280, 720, format);
    const DrawTarget target{g.device, g.queue, texture.create_view(), 1280, 720};
    auto gui = gui_pipeline(g.device, g.queue, format);
    const GuiDrawList list = busy_list();
    // An untimed draw, waited for, keeps first-use work out of the loop.
    GuiDrawStats stats = draw_gui(*gui, target, list);
    g.device.poll(gpu::Maintain::wait);
    for (auto _ : state) {
        // Emptied so that no iteration starts with what the previous draw left in it.
        gui->painted.clear();
        stats = draw_gui(*gui, target, list);
        // Waiting inside the loop counts the GPU's work in the time and keeps submissions from
        // piling up across iterations.
        g.device.poll(gpu::Maintain::wait);
    }
    state.counters["draw_calls"] = stats.batches;
    state.counters["vertices"] = stats.vertices;
}
BENCHMARK(BM_DrawGui)->Unit(benchmark::kMicrosecond);

// Leaves clearing to the caller: each timed pass empties quads first, which keeps the vector's
// capacity and leaves one pass's quads for the counter.
void layout_all(GlyphAtlas& atlas, const GuiDrawList& list, std::vector<GlyphQuad>& quads) {
    for (const GuiText& text : list.texts) {
        layout_gui_text(atlas, text, 1.0f, 0.0f, 0.0f, quads);
    }
}

// Every glyph found in the cache.
void BM_LayoutGuiTextWarm(benchmark::State& state) {
    GlyphAtlas atlas = make_glyph_atlas();
    const GuiDrawList list = busy_list();
    std::vector<GlyphQuad> quads;
    // Fills the cache before timing starts; without it the first iteration would pay for
    // rasterising.
    layout_all(atlas, list, quads);
    for (auto _ : state) {
        quads.clear();
        layout_all(atlas, list, quads);
        benchmark::DoNotOptimize(quads.data());
    }
    state.counters["quads"] = static_cast<double>(quads.size());
}
BENCHMARK(BM_LayoutGuiTextWarm)->Unit(benchmark::kMicrosecond);

// Every glyph rasterised again: the cache and the packing start empty.
void BM_LayoutGuiTextCold(benchmark::State& state) {
    GlyphAtlas atlas = make_glyph_atlas();
    const GuiDrawList list = busy_list();
    std::vector<GlyphQuad> quads;
    for (auto _ : state) {
        // The cache and the packing position must be reset together: with the cache alone cleared,
        // each pass would pack its glyphs after the previous pass's and use up the atlas.
        atlas.cache.clear();
        atlas.cursor_x = 1;
        atlas.cursor_y = 1;
        atlas.row_height = 0;
        quads.clear();
        layout_all(atlas, list, quads);
        benchmark::DoNotOptimize(quads.data());
    }
    // Cleared every iteration, so this counts the glyphs of one pass.
    state.counters["glyphs"] = static_cast<double>(atlas.cache.size());
}
BENCHMARK(BM_LayoutGuiTextCold)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kr::render

BENCHMARK_MAIN();
