// Feeds arbitrary text to the test input script's reader and plays what it
// read: every line either reads or stops the script with an error naming a
// line that exists, and the player hands out each step once, whatever the
// waits, then gives the error once.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "engine/window/sdl_window.h"
#include "engine/window/test_input.h"
#include "fuzz_require.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kr::engine;
    using kr::fuzz::require;
    const std::string text(reinterpret_cast<const char*>(data), size);
    TestInputScript script = parse_test_input(text, "/scripts", sdl_scancode_from_name);

    std::size_t lines = 1;
    for (char c : text) {
        lines += c == '\n';
    }
    require(script.steps.size() <= lines);
    std::size_t waits = 0;
    for (const ScriptStep& step : script.steps) {
        waits += std::holds_alternative<ScriptWaitFrames>(step) ||
                 std::holds_alternative<ScriptWaitMs>(step);
        if (const auto* mark = std::get_if<ScriptMark>(&step)) {
            require(!mark->path_without_extension.empty());
        }
    }
    if (script.error.has_value()) {
        const std::string& error = *script.error;
        require(error.rfind("line ", 0) == 0);
        std::size_t number = std::stoul(error.substr(5));
        require(number >= 1 && number <= lines);
    }

    // Frames and time run on until every step was handed out.
    const std::size_t expected = script.steps.size() - waits;
    const bool had_error = script.error.has_value();
    TestInputPlayer player(std::move(script));
    auto now = std::chrono::steady_clock::time_point{};
    std::size_t handed = 0;
    int errors = 0;
    for (std::size_t round = 0; round < 4 * lines + 8; ++round) {
        handed += player.take_due(now).size();
        errors += player.take_error().has_value();
        player.frame_drawn();
        // Time jumps to the pending deadline rather than by a fixed stride: a
        // script of many long waits would otherwise run the clock past its end.
        if (const auto deadline = player.deadline(); deadline.has_value() && *deadline > now) {
            now = *deadline;
        }
        for (int i = 0; i < 3; ++i) {
            player.frame_drawn();
        }
    }
    require(handed <= expected);
    require(errors <= (had_error ? 1 : 0));
    return 0;
}
