#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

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

// The lines kept in order under a lock (the scene build and the preload
// write from their workers) until their reader takes them.
class KeptLines : public LineSink {
public:
    void write_line(std::string_view line) override;
    // The lines written since the last call, oldest first.
    std::vector<std::string> take();

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace kr::render
