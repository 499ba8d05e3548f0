#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_require.h"
#include "menu/menu_state.h"
#include "menu/screens/online_details.h"
#include "menu/screens/online_list.h"
#include "menu/screens/online_screen.h"
#include "nul_split.h"
#include "painted_texts.h"
#include "platform/utf8.h"
#include "support/menu_harness.h"
#include "support/recording_menu_host.h"

// The server browser on rows made of outside bytes, as servers and masters
// send them: the first byte picks the sort column and direction and the
// details tab; the rest, cut at NUL bytes, gives each row in turn its
// address, name, map, mode, version, one mod and two player names, the
// numbers and flags taken from the name's first bytes. The rows are sorted,
// the selection kept, the cells made, the list table and the details panel
// drawn, then a whole Online frame with the same rows, the first text as the
// master list and the second as a recent server. The sort keeps every row
// and its order; every text drawn or made is valid UTF-8.
namespace {

using kr::fuzz::require;
using kr::fuzz::require_valid_texts;
namespace menu = kr::menu;

constexpr std::size_t kMaxInput = 4096;
constexpr std::size_t kTextsPerRow = 8;

std::uint32_t byte_at(std::string_view text, std::size_t i) {
    return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
}

std::vector<menu::ServerRow> rows_of(const std::vector<std::string>& texts) {
    std::vector<menu::ServerRow> rows;
    for (std::size_t at = 0; at + kTextsPerRow <= texts.size(); at += kTextsPerRow) {
        menu::ServerRow row;
        row.address = texts[at];
        row.name = texts[at + 1];
        row.map = texts[at + 2];
        row.mode = texts[at + 3];
        row.version = texts[at + 4];
        row.mods = {texts[at + 5]};
        row.player_names = {texts[at + 6], texts[at + 7]};
        const std::uint32_t flags = byte_at(row.name, 0);
        if ((flags & 1u) != 0) {
            row.players = {{texts[at + 6], static_cast<std::int32_t>(byte_at(row.name, 1)) - 128,
                            static_cast<std::uint8_t>(byte_at(row.name, 2) % 4)},
                           {texts[at + 7], -7, 1}};
        }
        row.player_count = byte_at(row.name, 3);
        row.max_players = byte_at(row.name, 4);
        row.bot_count = byte_at(row.name, 5);
        row.ping_ms = byte_at(row.name, 6) * 1000003u;
        row.needs_password = (flags & 2u) != 0;
        row.compatible = (flags & 4u) != 0;
        row.dedicated = (flags & 8u) != 0;
        row.modded = (flags & 16u) != 0;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<std::string> sorted_addresses(const std::vector<menu::ServerRow>& rows) {
    std::vector<std::string> out;
    for (const menu::ServerRow& row : rows) {
        out.push_back(row.address);
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > kMaxInput) {
        return 0;
    }
    static kr::test::MenuHarness harness;
    const std::uint8_t control = data[0];
    const std::vector<std::string> texts =
        kr::fuzz::split_at_nul(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    const std::vector<menu::ServerRow> given = rows_of(texts);

    menu::MenuState state = menu::new_menu_state(menu::Screen::Online);
    // Column 6 is none of the list's: it must still sort.
    state.sort_column = control % 7u;
    state.sort_ascending = (control & 8u) != 0;
    state.details_tab = (control & 16u) != 0 ? menu::DetailsTab::Players : menu::DetailsTab::Info;

    std::vector<menu::ServerRow> rows = given;
    menu::sort_server_rows(rows, state.sort_column, state.sort_ascending);
    require(sorted_addresses(rows) == sorted_addresses(given));
    for (std::size_t i = 1; i < rows.size(); ++i) {
        require(
            !menu::server_row_order(rows[i], rows[i - 1], state.sort_column, state.sort_ascending));
    }
    menu::keep_selection(rows, state.selected_server);
    // The browser's selected row is the first with the address; servers
    // may share one, so only some row of it was the compatible one chosen.
    const menu::ServerRow* selected = nullptr;
    bool chosen_compatible = false;
    for (const menu::ServerRow& row : rows) {
        if (state.selected_server && row.address == *state.selected_server) {
            selected = selected != nullptr ? selected : &row;
            chosen_compatible = chosen_compatible || row.compatible;
        }
    }
    require(!state.selected_server || chosen_compatible);
    require(state.selected_server.has_value() ==
            std::any_of(rows.begin(), rows.end(),
                        [](const menu::ServerRow& row) { return row.compatible; }));

    for (const menu::ListRow& row : menu::server_row_cells(rows, {0.0f, 400.0f, 560.0f, 700.0f})) {
        for (const menu::ListCell& cell : row.cells) {
            require(kr::is_valid_utf8(cell.text));
        }
    }

    harness.frame([&](menu::MenuCanvas& canvas) {
        menu::server_list_table(canvas, state, rows, {56.0f, 228.0f, 832.0f, 558.0f},
                                {"No servers found.", "Refresh."});
        menu::details_area(canvas, selected, state.details_tab);
    });
    require_valid_texts(harness.painter);

    kr::test::RecordingMenuHost host;
    host.servers = given;
    host.master_list = texts.empty() ? std::string() : texts[0];
    if (texts.size() > 1) {
        host.recent = {texts[1]};
    }
    menu::MenuState screen = menu::new_menu_state(menu::Screen::Online);
    screen.sort_column = state.sort_column;
    screen.sort_ascending = state.sort_ascending;
    screen.details_tab = state.details_tab;
    screen.find_failed = host.recent.empty() ? std::optional<std::string>() : host.recent[0];
    harness.frame([&](menu::MenuCanvas& canvas) { menu::online_screen(canvas, screen, host); });
    require_valid_texts(harness.painter);
    return 0;
}
