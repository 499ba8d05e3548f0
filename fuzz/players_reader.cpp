// Any bytes through the players.ron reader and the roster loader. They agree
// on what reads; a failure is one line that begins with its position; a file
// that reads writes back and reads again as the same record; and a roster
// that loads saves to a text that loads and saves to the same bytes, keeping
// the selection, the names and the best scores.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_require.h"
#include "platform/ascii.h"
#include "platform/utf8.h"
#include "shell/players_file.h"
#include "shell/roster.h"
#include "shell/roster_convert.h"
#include "shell/user_file_text.h"

namespace {

using kr::fuzz::require;
using namespace kr::shell;

void require_one_line_error(const std::string& error) {
    require(!error.empty() && kr::is_ascii_digit(error.front()));
    require(error.find_first_of("\r\n") == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto file = read_players_file(text);
    const auto roster = load_players_text(text);
    require(file.ok() == roster.ok());
    if (!file.ok()) {
        require(roster.error() == file.error().to_string());
        require_one_line_error(roster.error());
        return 0;
    }
    // The loader hands over valid UTF-8 only, and the writer replaces other
    // bytes, so only UTF-8 input has to come back exactly.
    if (!kr::is_valid_utf8(text)) {
        return 0;
    }

    const auto written =
        render_user_file([&](kr::ron::Writer& w) { return write_players_file(*file, w); }, "h");
    require(written.ok());
    const auto back = read_players_file(*written);
    require(back.ok() && *back == *file);

    const std::string saved = save_players(*roster);
    const auto reloaded = load_players_text(saved);
    require(reloaded.ok());
    require(save_players(*reloaded) == saved);
    // Counts past six digits come back rounded or not at all; the rest stays.
    require(last_selection(*reloaded) == last_selection(*roster));
    require(player_count(*reloaded) == player_count(*roster));
    for (std::size_t slot = 0; slot < player_count(*roster); ++slot) {
        require(player_name_at(*reloaded, slot) == player_name_at(*roster, slot));
        require(player_hiscore(*reloaded, slot) == player_hiscore(*roster, slot));
    }
    return 0;
}
