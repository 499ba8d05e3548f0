#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

// What the menu asks the engine to do: the records of a game to start and
// the one action a menu frame returns, which the engine carries out after
// the frame.
namespace kr::menu {

// Whether the menu runs over the shell or over a game.
enum class MenuMode : std::uint8_t { Shell = 0, InGame = 1 };

enum class TeamChoice : std::uint8_t { Auto = 0, Green = 1, Blue = 2 };

enum class BotSkill : std::uint8_t { Bronze = 0, Silver = 1, Gold = 2 };

// One bot of a custom or hosted game.
struct BotSetup {
    std::string name;
    BotSkill skill = BotSkill::Bronze;
    // 0 light, 1 medium, 2 heavy; the engine starts a larger value as medium.
    std::uint64_t tank = 0;
    TeamChoice team = TeamChoice::Auto;
    bool operator==(const BotSetup&) const = default;
};

// The game a custom game starts, and the game part of a hosted one.
struct CustomGame {
    // "missions/" + the lower-cased mission id + ".ron", as the mission rows
    // give it.
    std::string mission;
    // 0 Battlemode, 1 Team Battlemode, 2 Scrum, 3 Team Scrum.
    std::uint32_t mode = 0;
    std::vector<BotSetup> bots;
    // A row of the host's tank choices, 0..3.
    std::uint64_t player_tank = 0;
    TeamChoice player_team = TeamChoice::Auto;
    std::uint32_t minutes = 0;
    bool replace_bots = false;
    bool operator==(const CustomGame&) const = default;
};

// The Host tab's request.
struct HostGame {
    CustomGame game;
    // The server name.
    std::string name;
    std::uint32_t max_players = 0;
    // Empty for none.
    std::string password;
    std::uint16_t port = 0;
    bool port_mapping = false;
    // Listed on the master servers.
    bool public_server = false;
    // Mission paths of the map rotation.
    std::vector<std::string> rotation;
    bool rotation_random = false;
    bool operator==(const HostGame&) const = default;
};

// Bit 0 of a game mode: the players play in teams.
bool is_team_mode(std::uint32_t mode);
// Modes 2 and up are Scrum games.
bool is_scrum_mode(std::uint32_t mode);

// ---- The actions, in the union's order ----

struct StartTutorial {
    bool operator==(const StartTutorial&) const = default;
};
struct StartSolo {
    bool operator==(const StartSolo&) const = default;
};
struct StartSoloAt {
    // 1-based.
    std::uint32_t level = 1;
    bool operator==(const StartSoloAt&) const = default;
};
struct QuickPlay {
    bool operator==(const QuickPlay&) const = default;
};
struct StartCustom {
    CustomGame game;
    bool operator==(const StartCustom&) const = default;
};
struct Host {
    HostGame game;
    bool operator==(const Host&) const = default;
};
struct Join {
    // May still carry the browser's "IP:" prefix; the engine takes it off
    // when it connects.
    std::string address;
    std::string password;
    TeamChoice team = TeamChoice::Auto;
    bool operator==(const Join&) const = default;
};
struct Resume {
    bool operator==(const Resume&) const = default;
};
struct CallVote {
    // The map to vote for, as the server's vote list names it.
    std::string map;
    bool operator==(const CallVote&) const = default;
};
struct VoteMenu {
    bool operator==(const VoteMenu&) const = default;
};
struct LeaveGame {
    bool operator==(const LeaveGame&) const = default;
};
struct Quit {
    bool operator==(const Quit&) const = default;
};
struct ReimportGameData {
    bool operator==(const ReimportGameData&) const = default;
};
struct Restart {
    bool operator==(const Restart&) const = default;
};

using MenuAction =
    std::variant<StartTutorial, StartSolo, StartSoloAt, QuickPlay, StartCustom, Host, Join, Resume,
                 CallVote, VoteMenu, LeaveGame, Quit, ReimportGameData, Restart>;

}  // namespace kr::menu
