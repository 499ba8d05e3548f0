#pragma once

// glmark2's terrain scene as the yardstick a bench's frame is measured
// against: llvmpipe's speed moves with the machine and with what else runs
// on it, so a frame time means something only as a share of a known scene
// measured at the same time. The two are measured in turn, round by round,
// so that a change of the machine's load falls on both.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kr::bench {

// glmark2's terrain frame at 1280 x 720 off-screen, in ms, from one run of
// `glmark2 --off-screen -s 1280x720 -b terrain` (under xvfb-run when there
// is no DISPLAY); nullopt with `why` set when there is none.
std::optional<double> glmark2_terrain_ms(std::string& why);

// The median of glmark2's terrain frame over `rounds` runs.
std::optional<double> glmark2_terrain_median_ms(int rounds, std::string& why);

struct Alternated {
    double ours_ms = 0.0;     // the median of what `ours` returned
    double glmark2_ms = 0.0;  // the median of glmark2's terrain frame
    double ratio() const { return ours_ms / glmark2_ms; }
};

// Runs `ours` (one measure of the bench's frame in ms) and glmark2's terrain
// frame alternately, `rounds` times each, and returns both medians; nullopt
// with `why` set when glmark2 gives no frame time.
std::optional<Alternated> measure_alternately(int rounds, const std::function<double()>& ours,
                                              std::string& why);

double median_of(std::vector<double> values);

}  // namespace kr::bench
