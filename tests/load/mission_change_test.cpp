// Mission changes under load: the operator loads a mission twice while load
// clients play. Every client follows the server into each new mission and
// keeps decoding its snapshots, so the snapshots over the whole run come to
// far more than any one mission's share could give.

#include <string>
#include <vector>

#include "load_fixture.h"

namespace kr::load_test {
namespace {

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size())) {
        ++n;
    }
    return n;
}

TEST_F(ServerUnderLoad, AcrossMissionChangesEveryClientKeepsDecodingSnapshots) {
    write_settings(16, 4);
    std::optional<test::KorvelProcess> server;
    const std::uint16_t port = start_server(server);
    ASSERT_NE(port, 0) << read_text(server_err());

    const int clients = 4;
    const int duration_s = 45;
    // A slow, jittered link, so that snapshots of a mission are still on the
    // way when the next one loads, as on the internet.
    test::KorvelProcess client(
        load(port, {"--clients", std::to_string(clients), "--duration", std::to_string(duration_s),
                    "--seed", "31", "--delay", "200", "--jitter", "50"}));
    // The server writes a "[net]" line for each connection every 5 seconds:
    // each change comes after three rounds of them, some 15 seconds of play.
    const auto net_lines = [&] { return count_of(read_text(server_out()), "[net] "); };
    for (int change = 0; change < 2; ++change) {
        const std::size_t wanted = net_lines() + 3 * clients;
        const auto until = Clock::now() + 120s;
        while (net_lines() < wanted && Clock::now() < until && !client.wait_exit(0ms)) {
            std::this_thread::sleep_for(50ms);
        }
        ASSERT_GE(net_lines(), wanted) << read_text(server_out()) << load_err();
        ASSERT_TRUE(server->write_stdin("map kr1_5\n"));
    }
    const auto code = client.wait_exit(300s);
    EXPECT_EQ(code, std::optional<int>(0)) << load_out() << load_err();
    EXPECT_GE(count_of(read_text(server_out()), "*** LOADING MISSION: "), 3u)
        << read_text(server_out());
    EXPECT_EQ(total("connected at the end"), std::optional<std::uint64_t>(clients)) << load_out();
    EXPECT_EQ(total("problems"), std::optional<std::uint64_t>(0)) << load_err();
    // 25 snapshots a second: each mission gave about 15 seconds' worth, the
    // run as a whole well over 30.
    EXPECT_GE(total("snapshots").value_or(0), static_cast<std::uint64_t>(clients) * 25 * 30)
        << load_out();
    report_server_stalls(*server);
    quit_server(*server);
}

}  // namespace
}  // namespace kr::load_test
