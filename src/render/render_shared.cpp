#include "render/render_shared.h"

#include <cstdlib>

#include "platform/user_dir.h"
#include "render/line_sink.h"
#include "render/scene/render_scene.h"

namespace kr::render {

// The raw environment text: a KR_LOAD_STATS value that is not valid text
// still counts.
RenderShared::RenderShared()
    : RenderShared(standard_error_lines(), load_stats_switch(std::getenv("KR_LOAD_STATS"))) {}

RenderShared::RenderShared(LineSink& lines)
    : RenderShared(lines, load_stats_switch(std::getenv("KR_LOAD_STATS"))) {}

RenderShared::RenderShared(LineSink& lines, bool load_stats_on)
    : lines(lines),
      load_stats(load_stats_on, clock, lines),
      lighting_log(scene::lighting_log_switch(platform::process_env)) {}

}  // namespace kr::render
