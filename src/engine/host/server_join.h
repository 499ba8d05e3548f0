#pragma once

#include <optional>
#include <string_view>

#include "shell/vars.h"

// The menu's join of another machine's server, made once with the host over
// the parts a join touches. Engine thread only.
namespace kr::engine {

struct ClientPart;
struct DialogEffects;
struct LegacyGuiPart;
struct LoadingScreen;
struct LocalLink;
struct UserDataPart;

class ServerJoin {
public:
    ServerJoin(LegacyGuiPart& legacy, DialogEffects& effects,
               std::optional<shell::SettingValue>& time_scale, LocalLink& link, ClientPart& client,
               LoadingScreen& loading, const UserDataPart& user)
        : legacy_(legacy),
          effects_(effects),
          time_scale_(time_scale),
          link_(link),
          client_(client),
          loading_(loading),
          user_(user) {}
    ServerJoin(const ServerJoin&) = delete;
    ServerJoin& operator=(const ServerJoin&) = delete;

    // The time scale back to 1, the return screen "joinGameGui", the loading
    // screen up, then the player's session starts with the password, the
    // setting player.name and the team.
    void join(std::string_view address, std::string_view password, std::string_view team);

private:
    LegacyGuiPart& legacy_;
    DialogEffects& effects_;
    std::optional<shell::SettingValue>& time_scale_;
    LocalLink& link_;
    ClientPart& client_;
    LoadingScreen& loading_;
    const UserDataPart& user_;
};

}  // namespace kr::engine
