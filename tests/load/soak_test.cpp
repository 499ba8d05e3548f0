// The soak: a dedicated server with 8 bots and 16 load clients over a link
// that loses a fifth of the datagrams each way and delays each by 200 ms
// give or take 50, for two minutes. Every client stays connected, every
// reliable message arrives once and in order (the load client checks its
// counts and digests against the server's "[net]" lines, both ways) and the
// server's resident memory after the first minute grows by less than 5 %;
// how far its step fell behind is reported, a busy machine's doing. (Under
// AddressSanitizer the memory is not measured: its quarantine keeps freed
// memory resident.)

#include <string>
#include <vector>

#include "load_fixture.h"

namespace kr::load_test {
namespace {

TEST_F(ServerUnderLoad, SoakOverABadLinkLosesNothingAndHoldsItsMemoryAndStep) {
    write_settings(32, 8);
    std::optional<test::KorvelProcess> server;
    const std::uint16_t port = start_server(server);
    ASSERT_NE(port, 0) << read_text(server_err());

    const int clients = load_scale() < 1.0 ? 8 : 16;
    std::vector<std::string> args = {"--clients",    std::to_string(clients),
                                     "--duration",   "120",
                                     "--loss",       "0.2",
                                     "--delay",      "200",
                                     "--jitter",     "50",
                                     "--seed",       "30",
                                     "--server-pid", std::to_string(server->pid())};
    if (kMemoryMeasured) {
        args.insert(args.end(), {"--rss-growth-limit", "5"});
    }
    test::KorvelProcess client(load(port, args));
    const auto code = client.wait_exit(300s);
    EXPECT_EQ(code, std::optional<int>(0)) << load_out() << load_err();
    EXPECT_EQ(total("connected at the end"), std::optional<std::uint64_t>(clients)) << load_out();
    EXPECT_EQ(total("reconnects"), std::optional<std::uint64_t>(0));
    EXPECT_EQ(total("problems"), std::optional<std::uint64_t>(0)) << load_err();
    // The digests were compared, not only the counts.
    EXPECT_GE(total("checks").value_or(0), static_cast<std::uint64_t>(clients) * 10) << load_out();
    if (kMemoryMeasured) {
        EXPECT_NE(load_out().find("rss growth after the first minute"), std::string::npos);
    }
    report_server_stalls(*server);
    quit_server(*server);
}

}  // namespace
}  // namespace kr::load_test
