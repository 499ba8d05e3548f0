/*
 * Turns the text of players.ron into a PlayersFile and a PlayersFile back into text. Reading
 * descends from the root record through the player list into each player's record, with callbacks
 * that fill one PlayersFile in place. Writing walks the same shape by hand, so the names in the
 * field tables and those given to the writer have to agree. No state outlives a call.
 */
#include "shell/players_file.h"

#include <array>
#include <cstddef>
#include <utility>

#include "ron/record.h"

namespace kr::shell {

namespace {

// A name's position here is the field number that the switch in read_player_record receives, so
// both must keep one order: "games" is at index 3 and fills record.games.
constexpr std::array<std::string_view, 5> kRecordFields = {"name", "kills", "deaths", "games",
                                                           "solo_best"};
// The empty braces make every entry false, so a record without "name" still reads and keeps an
// empty name.
constexpr std::array<bool, 5> kRecordRequired = {};

// Int follows from the optional passed in: solo_best is read as 64 bits, the other counts as 32.
template <typename Int>
ron::ReadStatus read_optional_count(ron::Reader& r, std::optional<Int>& out) {
    return ron::keep(r.read_option([&] { return r.read_integer<Int>(); }), out);
}

ron::ReadStatus read_player_record(ron::Reader& r, PlayerRecord& record) {
    return ron::read_named_record(r, "PlayerRecord", kRecordFields, kRecordRequired,
                                  ron::UnknownFields::skip,
                                  [&](std::size_t field) -> ron::ReadStatus {
                                      switch (field) {
                                          case 0:
                                              return ron::keep(r.read_string(), record.name);
                                          case 1:
                                              return read_optional_count(r, record.kills);
                                          case 2:
                                              return read_optional_count(r, record.deaths);
                                          case 3:
                                              return read_optional_count(r, record.games);
                                          default:
                                              return read_optional_count(r, record.solo_best);
                                      }
                                  });
}

constexpr std::array<std::string_view, 2> kFileFields = {"last_selection", "players"};
constexpr std::array<bool, 2> kFileRequired = {};

ron::ReadResult<PlayersFile> read_root(ron::Reader& r) {
    PlayersFile file;
    KR_CHECK(ron::read_named_record(
        r, "PlayersFile", kFileFields, kFileRequired, ron::UnknownFields::skip,
        [&](std::size_t field) -> ron::ReadStatus {
            if (field == 0) {
                return ron::keep(r.read_integer<std::uint64_t>(), file.last_selection);
            }
            return r.read_list([&] {
                // The element is added first and filled through back(). That reference is used
                // only during this one read, before the next emplace_back may move the elements.
                file.players.emplace_back();
                return read_player_record(r, file.players.back());
            });
        }));
    return file;
}

// A present count as a bare value under implicit_some; an absent one is left
// out rather than written as None.
template <typename Int>
kr::Status write_optional_count(ron::Writer& w, std::string_view name,
                                const std::optional<Int>& value) {
    // A stored 0 counts as present and is written as 0, so it does not read back as an empty
    // optional.
    if (!value) {
        return {};
    }
    KR_CHECK(w.field(name));
    KR_CHECK(w.begin_some());
    KR_CHECK(w.integer(*value));
    return w.end_some();
}

}  // namespace

kr::Result<PlayersFile, ron::Error> read_players_file(std::string_view text) {
    return ron::read_document(text, ron::ReaderOptions{ron::Extensions{}, 128}, read_root);
}

// The first failure returns with the record or list still open, so the writer's text is complete
// only on success.
kr::Status write_players_file(const PlayersFile& file, ron::Writer& w) {
    KR_CHECK(w.begin_record("PlayersFile"));
    KR_CHECK(w.field("last_selection"));
    KR_CHECK(w.integer(file.last_selection));
    KR_CHECK(w.field("players"));
    KR_CHECK(w.begin_list());
    for (const PlayerRecord& record : file.players) {
        KR_CHECK(w.begin_record("PlayerRecord"));
        KR_CHECK(w.field("name"));
        KR_CHECK(w.text(record.name));
        KR_CHECK(write_optional_count(w, "kills", record.kills));
        KR_CHECK(write_optional_count(w, "deaths", record.deaths));
        KR_CHECK(write_optional_count(w, "games", record.games));
        KR_CHECK(write_optional_count(w, "solo_best", record.solo_best));
        KR_CHECK(w.end_record());
    }
    KR_CHECK(w.end_list());
    return w.end_record();
}

}  // namespace kr::shell
