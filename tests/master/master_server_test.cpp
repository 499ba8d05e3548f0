/*
 * Checks that master_server_run returns a failed Status instead of serving when its port is taken
 * or its statistics user has no password, and that utc_timestamp turns seconds since the epoch
 * into UTC dates of one format.
 */
#include "master/master_server.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "net/transport.h"
#include "platform/clock.h"
#include "support/scoped_env.h"

namespace kr::master {
namespace {

TEST(MasterServer, APortInUseIsTheBindError) {
    // Held on loopback: the master's bind of every address then fails.
    auto held = net::bind_udp_socket_at(net::SocketAddress::loopback_v4(0));
    ASSERT_TRUE(held.ok());
    MasterOptions options;
    // Binding to port 0 let the system pick a free port, so the number has to be read back from
    // the held socket.
    options.port = (*held)->local_address().port;
    const platform::ManualClock clock;
    const Status run = master_server_run(options, clock);
    ASSERT_FALSE(run.ok());
    EXPECT_FALSE(run.error().empty());
}

TEST(MasterServer, AStatisticsUserNeedsThePasswordInTheEnvironment) {
    MasterOptions options;
    options.port = 0;
    options.stats_user = "ops";
    options.stats_port = 0;
    const platform::ManualClock clock;
    for (const std::optional<std::string>& value :
         {std::optional<std::string>(), std::optional<std::string>("")}) {
        // A missing value and an empty one must be refused with the same text.
        const test::ScopedEnv password(kStatsPasswordVariable, value);
        const Status run = master_server_run(options, clock);
        ASSERT_FALSE(run.ok());
        EXPECT_EQ(run.error(), "--stats-user needs the password in KORVEL_MASTER_STATS_PASSWORD");
    }
}

TEST(MasterServer, TimestampsAreUtcDates) {
    struct Case {
        std::int64_t seconds;
        const char* text;
    };
    // Times before the epoch are clamped, so -5 gives the same text as 0. Two other rows land on a
    // leap day and on the last second of a year.
    const Case kCases[] = {
        {-5, "1970-01-01 00:00:00 UTC"},         {0, "1970-01-01 00:00:00 UTC"},
        {951782400, "2000-02-29 00:00:00 UTC"},  {1709294405, "2024-03-01 12:00:05 UTC"},
        {4102444799, "2099-12-31 23:59:59 UTC"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(utc_timestamp(c.seconds), c.text);
    }
}

}  // namespace
}  // namespace kr::master
