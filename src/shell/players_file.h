#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"
#include "ron/reader.h"
#include "ron/writer.h"

// players.ron as records: the current player's slot and one record per
// player with its name and statistics.
namespace kr::shell {

struct PlayerRecord {
    std::string name;
    std::optional<std::uint32_t> kills;
    std::optional<std::uint32_t> deaths;
    std::optional<std::uint32_t> games;
    std::optional<std::uint64_t> solo_best;
    bool operator==(const PlayerRecord&) const = default;
};

struct PlayersFile {
    std::uint64_t last_selection = 0;
    // Any number as read; the roster keeps the first six.
    std::vector<PlayerRecord> players;
    bool operator==(const PlayersFile&) const = default;
};

// The whole text as one PlayersFile. No extension is on unless the text's
// attribute lines switch it on, so a bare optional value needs
// "#![enable(implicit_some)]"; nesting is limited to 128 levels. Fields come
// in any order, unknown ones are skipped, a repeated one fails, missing ones
// take their defaults; only blanks and comments may follow the root.
kr::Result<PlayersFile, ron::Error> read_players_file(std::string_view text);

// The record into a writer configured by ron::user_file_config(): both root
// fields always, a player's name always and its counts only when present.
kr::Status write_players_file(const PlayersFile& file, ron::Writer& writer);

}  // namespace kr::shell
