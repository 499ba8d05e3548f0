// A match over rounds as the player at the server's machine and a player
// joined over loopback UDP see it: the HUD clock of both, and the score
// board when the next round begins. The joined player's steps run at half
// the server's pace, as those of a machine whose frames come slower than the
// frame loop catches up; the clocks of both hosts are the test's.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/host/host.h"
#include "engine/host/local_link.h"
#include "engine/scene/game_view.h"
#include "gameplay/client_players.h"
#include "platform/decimal_text.h"
#include "support/client_machine.h"
#include "support/dev_asset_host.h"
#include "support/host_clients.h"

namespace kr::engine {
namespace {

class JoinedRounds : public test::DevAssetHost {
protected:
    // A round of 45 s on kr1_5 with four bots, the server's player in it
    // and `client` joined.
    void start(test::ClientMachine& client) {
        host.rules.server_state->round_length_s = 45.0f;
        // The play screen comes up as in the window.
        host.frame.video_initialised = true;
        client.host.frame.video_initialised = true;
        test::host_network_game(host, hooks, "missions/kr1_5.ron", 4, 8);
        HostClientSide client_side(host, hooks);
        host.local_games.connect_local_client(hooks, client_side,
                                              std::vector<std::string>{"Host", "", "0"});
        ASSERT_TRUE(client.join(host));
        host.session.block.fixed_clock_ms = 0.0;
        client.host.session.block.fixed_clock_ms = 0.0;
    }

    // One server step; the client steps every second one.
    void step(test::ClientMachine& client) {
        host_tick(host, hooks, server_parts_);
        test::advance_host_clock(host);
        if (++steps_ % 2 == 0) {
            host_tick(client.host, client.hooks, client.parts);
            test::advance_host_clock(client.host);
        }
    }

    static std::optional<menu::HudView> hud(HostContext& h) {
        return build_game_view(h, 1280, 720, 0, std::nullopt, 90.0f);
    }

    HostParts server_parts_{host, hooks};
    std::uint64_t steps_ = 0;
};

// The seconds of a clock text "MM:SS".
std::optional<int> clock_seconds(const std::optional<menu::HudView>& view) {
    if (!view || !view->clock_text || view->clock_text->size() != 5) {
        return std::nullopt;
    }
    const std::string& t = *view->clock_text;
    return std::stoi(t.substr(0, 2)) * 60 + std::stoi(t.substr(3, 2));
}

TEST_F(JoinedRounds, TheJoinedPlayersClockShowsTheHostsTimeLeftAllRoundLong) {
    test::ClientMachine client(host);
    start(client);
    std::size_t compared = 0;
    int worst = 0;
    std::string worst_at;
    // The first round: 45 s, 1407 server steps from the first player's start.
    for (int k = 0; k < 1400; ++k) {
        step(client);
        const std::optional<menu::HudView> host_view = hud(host);
        const std::optional<menu::HudView> client_view = hud(client.host);
        if (!host_view || !client_view) {
            continue;
        }
        // Both play screens are up: each shows how long the round still
        // runs, not only in its last 30 s.
        const std::optional<int> shown = clock_seconds(host_view);
        const std::optional<int> joined = clock_seconds(client_view);
        ASSERT_TRUE(shown && joined)
            << "at server step " << k << ": host " << host_view->clock_text.value_or("none")
            << ", joined " << client_view->clock_text.value_or("none");
        ++compared;
        if (std::abs(*shown - *joined) > worst) {
            worst = std::abs(*shown - *joined);
            worst_at = *host_view->clock_text + " against " + *client_view->clock_text +
                       " at server step " + std::to_string(k);
        }
    }
    EXPECT_GT(compared, 1000u);
    EXPECT_LE(worst, 1) << worst_at;
}

// The score board as a row's texts: name, score, kills, deaths, assists.
std::vector<std::string> board_rows(const menu::HudView& view) {
    std::vector<std::string> rows;
    if (!view.score_board) {
        return rows;
    }
    for (const menu::ScoreRow& row : view.score_board->player_rows) {
        std::string text = row.name + ": " + row.score;
        if (row.kda) {
            text += " " + (*row.kda)[0] + " " + (*row.kda)[1] + " " + (*row.kda)[2];
        }
        rows.push_back(text);
    }
    return rows;
}

bool any_scored(const menu::HudView& view) {
    if (!view.score_board) {
        return false;
    }
    for (const menu::ScoreRow& row : view.score_board->player_rows) {
        if (platform::parse_number_lenient(row.score) > 0.0) {
            return true;
        }
    }
    return false;
}

TEST_F(JoinedRounds, TheNextRoundsBoardStartsEveryColumnAtZeroAndItsClockAtTheRoundsLength) {
    test::ClientMachine client(host);
    start(client);
    bool scored = false;
    int k = 0;
    // Through the first round, until its bots have scored, to its end.
    for (; k < 1400; ++k) {
        step(client);
        const std::optional<menu::HudView> view = hud(client.host);
        scored = scored || (view && any_scored(*view));
    }
    ASSERT_TRUE(scored) << "no bot scored in the first round";
    // The next round on each player's play screen: its first frame's board,
    // and every clock it shows, which comes as the player enters the round.
    struct Side {
        HostContext* host;
        const char* who;
        bool gone = false;
        bool seen = false;
        bool clocked = false;
    };
    Side sides[] = {{&host, "host"}, {&client.host, "joined"}};
    const auto done = [&] {
        return std::all_of(std::begin(sides), std::end(sides),
                           [](const Side& side) { return side.seen && side.clocked; });
    };
    for (; k < 4000 && !done(); ++k) {
        step(client);
        for (Side& side : sides) {
            const std::optional<menu::HudView> view = hud(*side.host);
            side.gone = side.gone || !view;
            if (!side.gone || !view) {
                continue;
            }
            SCOPED_TRACE(side.who);
            if (!side.seen) {
                side.seen = true;
                const std::vector<std::string> rows = board_rows(*view);
                EXPECT_EQ(rows.size(), 6u);
                for (const std::string& row : rows) {
                    EXPECT_TRUE(row.ends_with(": 0 0 0 0")) << row;
                }
            }
            // The new round's time left, never the last one's end.
            if (view->clock_text) {
                side.clocked = true;
                const std::optional<int> secs = clock_seconds(view);
                EXPECT_TRUE(secs && *secs > 40) << *view->clock_text << " at step " << k;
            }
        }
    }
    EXPECT_TRUE(done()) << "the next round or its clock never showed";
    // Each score on the joined player's board comes of this round's kills
    // (2 each) and assists (1) alone, no bot's last-round points along; one
    // kill's worth may come before its statistics.
    bool killed = false;
    for (const int end = k + 900; k < end; ++k) {
        step(client);
        const std::optional<menu::HudView> view = hud(client.host);
        if (!view || !view->score_board) {
            continue;
        }
        for (const menu::ScoreRow& row : view->score_board->player_rows) {
            ASSERT_TRUE(row.kda) << row.name;
            const double kills = platform::parse_number_lenient((*row.kda)[0]);
            const double assists = platform::parse_number_lenient((*row.kda)[2]);
            killed = killed || kills > 0.0;
            ASSERT_LE(platform::parse_number_lenient(row.score), 2.0 * kills + assists + 2.0)
                << row.name << " at step " << k;
        }
    }
    EXPECT_TRUE(killed) << "no kill in the next round";
}

}  // namespace
}  // namespace kr::engine
