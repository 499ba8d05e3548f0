#pragma once

#include <string_view>

namespace kr::render {

// Where the renderer's diagnostic lines go ("warning: ", "[load] "): one whole
// line a call, without its line feed. The renderer sits below the engine's
// console, so it writes through this seam; tests record the lines.
struct LineSink {
    virtual ~LineSink() = default;
    virtual void write_line(std::string_view line) = 0;
};

// Standard error, each line written whole with its line feed, so that lines
// of several threads never interleave. The renderer's one direct writer: the
// sink of the programs that have no console log (the tools, the benchmarks).
LineSink& standard_error_lines();

}  // namespace kr::render
