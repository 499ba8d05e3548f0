/*
 * Maps each setting key to its settings-store name through a table indexed by the enum's value, so
 * the table must keep the numbering of SettingKey.
 */
#include "gameplay/host_hooks.h"

namespace kr::gameplay {

const char* setting_key_text(SettingKey key) {
    static constexpr const char* kKeys[kSettingKeyCount] = {
        "server.max_players",
        "server.replace_bots",
        "server.port",
        "server.display_on_master",
        "server.max_chat_len",
        "server.flood_protection_enabled",
        "server.kick_ban_time",
        "server.ban_time",
        "server.connection_error",
        "server.map_rotation",
        "server.map_rotation_random",
        "player.name",
        "player.team",
        "player.tank",
    };
    const auto index = static_cast<std::uint8_t>(key);
    // An out-of-range value gives an empty string instead of a read past the table.
    return index < kSettingKeyCount ? kKeys[index] : "";
}

}  // namespace kr::gameplay
