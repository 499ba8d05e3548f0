// TEMPORARY STAND-INS, built in the test tree only (see the block at the end
// of tests/shell/CMakeLists.txt): the players, progress and high-score text
// functions are being written on other branches. These give the user-file
// loaders something to call until those land, and are deleted then. They keep
// no real record format: the loader tests that use them check only which
// files are read, created and reported.
#include <string>
#include <string_view>
#include <vector>

#include "shell/hiscores.h"
#include "shell/legacy.h"
#include "shell/progress.h"
#include "shell/roster.h"

namespace kr::shell {

namespace {

// "{word} {count}": the whole stand-in format.
kr::Result<std::size_t> read_count(std::string_view text, std::string_view word) {
    const std::string prefix = std::string(word) + " ";
    if (!text.starts_with(prefix)) {
        return kr::err("1:1: Expected " + std::string(word));
    }
    std::size_t count = 0;
    for (const char c : text.substr(prefix.size())) {
        if (c < '0' || c > '9') {
            return kr::err("1:" + std::to_string(prefix.size() + 1) + ": Expected a count");
        }
        count = count * 10 + static_cast<std::size_t>(c - '0');
    }
    return count;
}

}  // namespace

Vars new_roster() {
    Vars roster;
    store_setting(roster, "players.count", IntForm{0});
    store_setting(roster, "players.lastSelection", IntForm{0});
    return roster;
}

// Refuses a roster holding players.unwritable, so a test can make the writer fail.
kr::Result<std::string> render_players(const Vars& roster) {
    if (has_setting(roster, "players.unwritable")) {
        return kr::err("stand-in players writer refused the roster");
    }
    return "players " + get_setting_string(roster, "players.count");
}

kr::Result<Vars> load_players_text(std::string_view text) {
    KR_TRY(count, read_count(text, "players"));
    Vars roster = new_roster();
    store_setting(roster, "players.count", IntForm{static_cast<std::int32_t>(*count)});
    return roster;
}

Vars import_legacy_roster(std::string_view text) {
    return parse_legacy_script_vars(text);
}

kr::Result<std::string> render_progress(const Progress& progress) {
    return "progress " + std::to_string(progress.reached.size());
}

kr::Result<Progress> load_progress_text(std::string_view text) {
    KR_TRY(count, read_count(text, "progress"));
    Progress progress;
    progress.reached.assign(*count, {"level", 1});
    return progress;
}

// One reached level per line of the script.
Progress import_legacy_progress(std::string_view text) {
    Progress progress;
    for (const char c : text) {
        if (c == '\n') {
            progress.reached.emplace_back("level", 1);
        }
    }
    return progress;
}

kr::Result<std::string> render_hiscores(const std::vector<HiScore>& table) {
    return "hiscores " + std::to_string(table.size() == 10 ? 10 : 0);
}

kr::Result<std::vector<HiScore>> load_hiscores_text(std::string_view text) {
    KR_TRY(count, read_count(text, "hiscores"));
    return std::vector<HiScore>(*count == 10 ? 10 : 0, HiScore{"Ann", 1, 1});
}

// Ten entries for any script.
std::vector<HiScore> import_legacy_hiscores(std::string_view) {
    return std::vector<HiScore>(10, HiScore{"Ann", 1, 1});
}

}  // namespace kr::shell
