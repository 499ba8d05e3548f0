#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "gameplay/client_play.h"

// The texts the server puts in the middle or at the bottom of the screen for
// a while, the team line shown once when play starts, and the running map
// vote, as operations on the client's play record.
namespace kr::gameplay {

// A CenterPrint; the message's line count is not used.
void show_center_print(ClientPlay& client, std::string_view message, std::string_view time,
                       std::string_view lines, std::uint64_t now);
// A BottomPrint, centred; the message's line count is not used.
void show_bottom_print(ClientPlay& client, std::string_view message, std::string_view time,
                       std::string_view lines, std::uint64_t now);

// The team line of a join message (both texts already detagged); none in
// the solo campaign or for a join text of 3 characters or fewer.
void set_team_text(ClientPlay& client, std::string_view join_text, std::string_view team,
                   bool solo);
// Play starts: the score and the lives show only in the solo campaign, and a
// pending team line shows once, 10 ms later.
void start_play_hud(ClientPlay& client, bool solo, std::uint64_t now);

// A VoteStatus: an empty mission means no vote runs.
void set_vote_status(ClientPlay& client, std::string_view mission, std::uint32_t yes_votes,
                     std::uint32_t no_votes, std::uint32_t voters, std::uint32_t seconds_left,
                     std::optional<bool> own_vote, std::uint64_t now);

// The player left the game: not lagging, no players, no vote, no map list,
// both prints hidden; message lines, timers, the clock and the HUD state stay.
void clear_client_hud(ClientPlay& client);

// A GameEnd arrived: the score board keeps the rows it had.
void refresh_player_list(ClientPlay& client);

// The next game starts while the last one's results may still be up (a
// joined player loads the next map on them): the rows the board has now are
// kept for the results, and the board may start from nothing.
void keep_results_rows(ClientPlay& client);

// The rows the last game's results show: the board itself until the next
// game's start, then the rows kept at that start.
FinalRows results_rows(const ClientPlay& client);

}  // namespace kr::gameplay
