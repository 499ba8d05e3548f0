// The menu's rows built from outside text: the player rows of a
// server-information reply, a score-board line's Results row, the tally
// steps and the credits file. Every builder must take any bytes and give
// rows whose texts are valid UTF-8.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "engine/menu/menu_data.h"
#include "engine/menu/menu_rows.h"
#include "fuzz_require.h"
#include "net/server_info.h"
#include "platform/utf8.h"

namespace {

using kr::fuzz::require;

// Steps of 18 bytes each: score, duration, lives, kind, class.
std::vector<kr::shell::TallyStep> steps_of(std::span<const std::uint8_t> bytes) {
    std::vector<kr::shell::TallyStep> steps;
    for (std::size_t at = 0; at + 18 <= bytes.size(); at += 18) {
        kr::shell::TallyStep step;
        std::memcpy(&step.score, bytes.data() + at, 8);
        std::memcpy(&step.duration, bytes.data() + at + 8, 4);
        std::memcpy(&step.lives, bytes.data() + at + 12, 4);
        step.kind = static_cast<kr::shell::TallyStepKind>(bytes[at + 16] % 9);
        step.kill_class = bytes[at + 17];
        steps.push_back(step);
    }
    return steps;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());

    if (auto info = kr::net::read_server_info(bytes)) {
        const auto pairs = kr::net::server_info_player_pairs(*info);
        const auto rows = kr::engine::server_player_rows(pairs, info->scores);
        require(rows.size() == pairs.size());
        for (const kr::menu::ServerPlayer& row : rows) {
            require(kr::is_valid_utf8(row.name));
            require(row.team <= 2);
        }
    }

    // The line up to the first NUL, the local name after it.
    const std::size_t nul = text.find('\0');
    const std::string_view line = text.substr(0, nul);
    const std::string_view local = nul == std::string_view::npos ? "" : text.substr(nul + 1);
    const kr::menu::ResultRow row = kr::engine::result_row(line, local);
    require(kr::is_valid_utf8(row.name));
    require(row.team == 1 || row.team == 2 || row.team == -1);
    require(!row.is_local || !local.empty());

    const std::vector<kr::shell::TallyStep> steps = steps_of(bytes);
    const std::vector<kr::menu::TallyEvent> events = kr::engine::tally_events(steps);
    require(events.size() == steps.size());
    for (const kr::menu::TallyEvent& event : events) {
        require(event.kind <= 9);
        require(event.line == 0 || event.kind == 1 || event.kind == 2);
        require(event.lives >= 0);
    }

    const std::string credits = kr::engine::credits_text_of(text);
    require(kr::is_valid_utf8(credits));
    require(credits.find(" TAB ") == std::string::npos);
    return 0;
}
