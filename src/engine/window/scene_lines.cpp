#include "engine/window/scene_lines.h"

#include <string>

#include "engine/console/console_log.h"
#include "engine/window/engine.h"

namespace kr::engine {

namespace {

// The load statistics and scene warnings of the render side: kept under a
// lock (the scene build and the preload write from their workers) and
// handed to the console log on the engine thread.
struct QueuedLines final : render::KeptLines {
    void flush(ConsoleLog& console) {
        for (const std::string& line : take()) {
            console_log(console, LogLevel::normal, line);
        }
    }
};

QueuedLines& render_lines() {
    static QueuedLines lines;
    return lines;
}

}  // namespace

void flush_render_lines(Engine& engine) {
    render_lines().flush(engine.host->console.log);
}

render::LineSink& scene_render_lines() {
    return render_lines();
}

}  // namespace kr::engine
