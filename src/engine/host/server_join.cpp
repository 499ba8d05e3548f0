/*
 * Starts a join of a remote server: the time scale, return screen and loading screen are set
 * before the session is requested.
 */
#include "engine/host/server_join.h"

#include <cstdint>
#include <string>

#include "engine/client/client_connect.h"
#include "engine/console/legacy_gui.h"
#include "engine/host/host.h"
#include "engine/userdata/user_data_part.h"

namespace kr::engine {

void ServerJoin::join(std::string_view address, std::string_view password, std::string_view team) {
    time_scale_ = shell::SettingValue::Int{1};
    legacy_.return_screen = static_cast<std::uint8_t>(LegacyGui::joinGameGui);
    // The loading screen is prepared first; the player name is read afresh for each join.
    prepare_to_load(legacy_, effects_);
    (void)join_remote_server(
        link_, client_, loading_, user_,
        {address, password, shell::get_setting_string(user_.vars, "player.name"),
         std::string(team)});
}

}  // namespace kr::engine
