#pragma once

// A diagnostic count of the draws the queue replays while a census is open:
// per pipeline, how many draw calls ran, how many times the vertex and
// fragment shaders were invoked for them and the GPU time they took. For
// benches and profiling only: every draw then runs inside its own queries,
// which makes the driver finish it alone, so the times of many small draws
// are mostly that wait. llvmpipe counts a fragment before its depth test.

#include <cstdint>
#include <string>
#include <vector>

namespace kr::render::gpu {

struct DrawCensusEntry {
    std::string pipeline;  // the pipeline's label
    std::uint64_t draws = 0;
    std::uint64_t fragments = 0;  // fragment-shader invocations
    std::uint64_t vertices = 0;   // vertex-shader invocations
    // The GPU's time for the draws, each measured alone.
    std::uint64_t nanoseconds = 0;
};

// Whether the current context can count shader invocations
// (GL_ARB_pipeline_statistics_query); without it the census counts draws
// and their time and reports no invocations.
bool draw_census_counts_fragments();

// Starts counting the draws submitted from now on, on the context's thread.
void open_draw_census();
// Stops counting and returns the counts in the order the pipelines first
// drew, waiting for the GPU to finish the counted work.
std::vector<DrawCensusEntry> close_draw_census();

}  // namespace kr::render::gpu
