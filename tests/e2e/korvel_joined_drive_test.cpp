// A player joins a dedicated server as a user starts both: `korvel
// --dedicated` on kr1_5 without bots, and `korvel --connect` in a window
// under Xvfb, over loopback. The window drives its tank over the map, and
// all the while its prediction of its own tank agrees with the server to
// the bit: a lossless link leaves no reconcile mispredicted, whatever the
// frames' timing on a busy machine. (A bump with a bot could not be
// predicted so: the client knows the bots only as the snapshots show them.)

#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/joined_drive.h"

namespace kr::test {
namespace {

using namespace std::chrono_literals;

TEST_F(KorvelJoinedDrive, OnALosslessLinkThePredictedTankAgreesWithTheServerToTheBit) {
    write_user_settings(menu_user_settings());
    std::optional<std::uint16_t> port;
    std::unique_ptr<KorvelProcess> server =
        start_dedicated("kr1_5", botless_server_settings(), port);
    ASSERT_TRUE(port) << server_out() << server_err();

    window_ =
        start_window(dev(), {"--connect", "127.0.0.1:" + std::to_string(*port), "--net-stats"},
                     drive_script(), {"KR_NET_DEBUG=1"});
    const auto logs_both = [&] { return logs() + "--- server\n" + server_out() + server_err(); };
    const std::optional<PredictionLine> prediction =
        drive(logs_both, DriveUntil::TheLooksWithoutBots);
    ASSERT_TRUE(prediction);
    std::cout << "prediction: " << prediction->mispredicted << " of " << prediction->reconciles
              << " reconciles mispredicted\n";
    EXPECT_GT(prediction->reconciles, 0u) << "the server acknowledged no command\n" << logs_both();
    EXPECT_EQ(prediction->mispredicted, 0u) << logs_both();

    EXPECT_EQ(window_->wait_exit(120s), std::optional<int>(0)) << logs_both();
    quit_dedicated(*server);
}

}  // namespace
}  // namespace kr::test
