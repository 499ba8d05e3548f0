/*
 * Runs glmark2 as a child process, picks the frame time out of its text output and reduces
 * repeated runs to medians. The repeated forms go through the single run, and its first failure
 * ends them with the reason left in `why`, dropping the rounds already measured.
 */
#include "support/glmark2_yardstick.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kr::bench {

std::optional<double> glmark2_terrain_ms(std::string& why) {
    if (std::system("command -v glmark2 >/dev/null 2>&1") != 0) {
        why = "glmark2 not found";
        return std::nullopt;
    }
    std::string command = "glmark2 --off-screen -s 1280x720 -b terrain 2>&1";
    if (std::getenv("DISPLAY") == nullptr) {
        command = "xvfb-run -a -s '-screen 0 1920x1080x24' " + command;
    }
    FILE* out = popen(command.c_str(), "r");
    if (out == nullptr) {
        why = "glmark2 did not start";
        return std::nullopt;
    }
    std::optional<double> ms;
    char line[512];
    while (std::fgets(line, sizeof line, out) != nullptr) {
        // The number starts after the ten characters of "FrameTime:", and strtod skips blanks
        // before it. A later match overwrites an earlier one, so the last counts.
        if (const char* at = std::strstr(line, "FrameTime:"); at != nullptr) {
            ms = std::strtod(at + 10, nullptr);
        }
    }
    pclose(out);
    // The negated test also turns away NaN, as well as the 0 strtod gives when no number follows.
    if (!ms || !(*ms > 0.0)) {
        why = "glmark2 gave no terrain frame time";
        return std::nullopt;
    }
    return ms;
}

// Sorts its own copy, so the caller's order stays: {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5. Empty
// input gives 0.
double median_of(std::vector<double> values) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2.0;
}

std::optional<double> glmark2_terrain_median_ms(int rounds, std::string& why) {
    std::vector<double> runs;
    // Zero or negative `rounds` still means one run.
    for (int i = 0; i < std::max(1, rounds); ++i) {
        const auto ms = glmark2_terrain_ms(why);
        if (!ms) {
            return std::nullopt;
        }
        runs.push_back(*ms);
    }
    return median_of(runs);
}

std::optional<Alternated> measure_alternately(int rounds, const std::function<double()>& ours,
                                              std::string& why) {
    std::vector<double> ours_runs;
    std::vector<double> glmark_runs;
    for (int i = 0; i < std::max(1, rounds); ++i) {
        ours_runs.push_back(ours());
        const auto ms = glmark2_terrain_ms(why);
        if (!ms) {
            return std::nullopt;
        }
        glmark_runs.push_back(*ms);
    }
    return Alternated{median_of(ours_runs), median_of(glmark_runs)};
}

}  // namespace kr::bench
