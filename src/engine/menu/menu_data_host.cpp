#include "engine/host/host.h"
#include "engine/host/host_solo.h"
#include "engine/host/lending.h"
#include "engine/host/local_link.h"
#include "engine/menu/menu_data.h"
#include "shell/mission_catalog.h"
#include "shell/progress.h"
#include "shell/vars.h"

// The solo overview's source gathered from the host's records; apart from
// the builders of menu_data.cpp so that those stand on the player records
// alone.
namespace kr::engine {

bool solo_run_in_progress(const SoloState& solo, const LocalLink& link, const RulesPart& rules) {
    if (!solo.run || !link.client_end || !link.server_end ||
        !session_is_live(link, *link.server_end, RemoteSessionCheck{})) {
        return false;
    }
    return local_match_player(link, rules) &&
           gameplay::flag_set(read_server_state(rules).solo_campaign);
}

SoloOverviewSource solo_overview_source(HostContext& host) {
    SoloOverviewSource source;
    if (solo_run_in_progress(host.solo, host.link, host.rules)) {
        source.run = solo_run_view(*host.solo.run,
                                   host.solo.level_summary ? &*host.solo.level_summary : nullptr);
    }
    source.levels = solo_levels(host.solo, host.data, host.console.log);
    source.reached = shell::level_value_by_name(
        host.user.files.progress, shell::get_setting_string(host.user.vars, "player.name"));
    source.mission_title = [&host](std::string_view id) {
        // The catalog's own notices are written when the map list is built
        // for the map choosers.
        shell::CatalogNotices notices;
        return shell::mission_display_name(host.data.catalog, host.data.assets, id, notices);
    };
    return source;
}

}  // namespace kr::engine
