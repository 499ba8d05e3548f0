// Arbitrary bytes as each of the earlier game's saved scripts that the first
// start imports, decoded as Latin-1 the way the import decodes them. Nothing
// may crash, and what each importer gives must be a record the game can keep:
// a roster that saves and loads back to the same text, progress and a ban
// list that write and read back whole, a high-score table that is whole or
// empty.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "assets/layout.h"
#include "fuzz_require.h"
#include "shell/banlist.h"
#include "shell/hiscores.h"
#include "shell/legacy_prefs.h"
#include "shell/progress.h"
#include "shell/roster.h"

using kr::fuzz::require;
using namespace kr::shell;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text =
        kr::assets::latin1_to_string(std::string_view(reinterpret_cast<const char*>(data), size));

    const std::string players = save_players(import_legacy_roster(text));
    const auto roster = load_players_text(players);
    require(roster.ok());
    require(save_players(*roster) == players);

    const Progress progress = import_legacy_progress(text);
    require(progress.reached.size() <= 4096 && progress.starts.size() <= 64);
    const auto progress_back = load_progress_text(save_progress(progress));
    require(progress_back.ok() && *progress_back == progress);

    const std::size_t scores = import_legacy_hiscores(text).size();
    require(scores == 0 || scores == 10);

    BanList bans;
    import_legacy_banlist(bans, text);
    const auto bans_back = read_banlist_file(save_banlist_text(bans));
    require(bans_back.ok() && *bans_back == bans);

    // Either script of the preferences may be the damaged one.
    import_legacy_prefs(text, {});
    import_legacy_prefs({}, text);
    return 0;
}
