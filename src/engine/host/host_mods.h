#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "assets/mods.h"
#include "engine/host/host.h"
#include "net/server_info.h"
#include "platform/result.h"

// The host's side of mods after creation: the names the settings enable,
// the installed mods for the options screen, the user's mods folder, and
// the comparison of this client's gameplay mods with a server's. Which mods
// are active is decided once, at host creation (asset_setup.h).
namespace kr::engine {

// The names of "mods.enabled" in the settings store: the text cut at every
// TAB, empty pieces kept (an empty setting gives one empty name).
std::vector<std::string> enabled_mods(const shell::Vars& vars);

// The installed mods of the user's mods folders, read from disk on every
// call; none without a user data directory.
std::vector<assets::ModRecord> list_mods(const UserDataPart& user);

// Shows a folder in the system's file explorer; the error text on failure.
using FolderOpener = std::function<Status(const std::filesystem::path&)>;

// Creates the "mods" folder of the user data directory with its parents and
// shows it through `open`: "mods: opened {}" at level 0, a failure to create
// it "mods: {folder}: {}" and a failure to show it "mods: {}", both at
// level 1. Nothing without a user data directory.
void open_mods_folder(const UserDataPart& user, ConsoleLog& log, const FolderOpener& open);

// What a server announces of each mod that changes the game, in list order.
std::vector<net::ModEntry> collect_gameplay_mods(std::span<const assets::ModRecord> mods);
// The same into `out`, which it replaces, reusing the storage it holds.
void collect_gameplay_mods_into(std::span<const assets::ModRecord> mods,
                                std::vector<net::ModEntry>& out);

// None when this client's active gameplay mods are the server's (compared
// by fingerprint); else the sentence that tells the player what to enable,
// install, update or disable before joining.
std::optional<std::string> check_server_mods(const UserDataPart& user, const DataPart& data,
                                             std::span<const net::ModEntry> server_mods);

}  // namespace kr::engine
