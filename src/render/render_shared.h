#pragma once

#include "platform/clock.h"
#include "render/line_sink.h"
#include "render/loadstats/load_stats.h"
#include "render/textures/image_source.h"
#include "render/textures/scene_image.h"
#include "render/textures/texture_caches.h"

// What the renderers and scene builds of one program share. The program
// makes one (the tool's main, a benchmark's rig, a test's fixture) and
// hands it to each renderer and scene build it makes, which keep only a
// reference: the decoded texture caches, so that a renderer re-created
// after a settings change finds its layers there, the scene's images
// through them, and the load statistics with their clock. Nothing of it is
// global; it outlives every renderer made with it.
namespace kr::render {

struct RenderShared {
    // Pictures decoded from their files; the load statistics switched by
    // KR_LOAD_STATS and the lighting lines by KR_LIGHTING_LOG, both read
    // here once; the lines on standard error.
    RenderShared();
    // The same with the lines going to `lines` (the engine's console log).
    explicit RenderShared(LineSink& lines);
    // The lines (the scene's warnings and the load statistics) to `lines`,
    // the load statistics on when `load_stats_on`; the lighting lines still
    // by KR_LIGHTING_LOG. A program with a console log hands its sink here.
    RenderShared(LineSink& lines, bool load_stats_on);
    RenderShared(const RenderShared&) = delete;
    RenderShared& operator=(const RenderShared&) = delete;

    LineSink& lines;
    DecodingImageSource decoder;
    TextureCaches textures{decoder};
    RegistrySceneImages scene_images{textures};
    platform::SteadyClock clock;
    LoadStats load_stats;
    bool lighting_log = false;
};

}  // namespace kr::render
