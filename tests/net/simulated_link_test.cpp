#include "net/simulated_link.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "support/memory_network.h"

namespace kr::net {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

const SocketAddress kSelf = SocketAddress::v4(10, 0, 0, 1, 28000);
const SocketAddress kPeer = SocketAddress::v4(10, 0, 0, 2, 28000);

SocketAddress peer(std::uint8_t n) {
    return SocketAddress::v4(10, 0, 1, n, 28000);
}

// A simulated link over an in-memory network; the network's log shows what
// actually left the inner transport, and when.
struct LinkRig {
    std::shared_ptr<test::MemoryNetwork> network = std::make_shared<test::MemoryNetwork>();
    SimulatedLink link;

    explicit LinkRig(std::uint64_t seed = 42)
        : link(create_simulated_link(std::make_unique<test::MemoryTransport>(network, kSelf),
                                     seed)) {}

    Status send(std::uint8_t tag, const SocketAddress& to = kPeer) {
        return link.socket->send_to(std::span<const std::uint8_t>(&tag, 1), to);
    }
    // The first byte of every datagram that has left, in leaving order.
    std::vector<std::uint8_t> left() const {
        std::vector<std::uint8_t> tags;
        for (const auto& d : network->log) {
            tags.push_back(d.bytes.empty() ? 0 : d.bytes[0]);
        }
        return tags;
    }
    void poll() {
        std::array<std::uint8_t, 8> buffer{};
        (void)link.socket->recv_from(buffer);
    }
    LinkSimState& state() { return *link.handle; }
};

struct LinkSimulation : ::testing::Test, LinkRig {};

TEST_F(LinkSimulation, WithoutAProfileSendsStraightThroughAndTouchesNothing) {
    // A profile for someone else leaves this destination without one.
    set_link_profile(link.handle, peer(9), LinkProfile{seconds(1), {}, 0.0});
    set_link_clock(link.handle, seconds(3));
    ASSERT_TRUE(send(1));
    ASSERT_TRUE(send(2));
    EXPECT_EQ(left(), (std::vector<std::uint8_t>{1, 2}));
    EXPECT_EQ(network->log[0].to, kPeer);
    EXPECT_TRUE(state().last_due.empty());
    EXPECT_EQ(state().sequence, 0u);
    EXPECT_TRUE(state().queue.empty());
    EXPECT_EQ(link.socket->local_address(), kSelf);

    network->send_error = "Network is unreachable";
    auto sent = send(3);
    ASSERT_FALSE(sent);
    EXPECT_EQ(sent.error(), "Network is unreachable");
}

TEST_F(LinkSimulation, TotalLossDropsCountsAndReportsSuccess) {
    set_default_link_profile(link.handle, LinkProfile{milliseconds(50), milliseconds(10), 1.0});
    network->send_error = "would have failed";
    for (std::uint8_t i = 0; i < 5; ++i) {
        EXPECT_TRUE(send(i));
    }
    set_link_clock(link.handle, seconds(10));
    poll();
    EXPECT_TRUE(network->log.empty());
    EXPECT_EQ(state().dropped, 5u);
    EXPECT_TRUE(state().queue.empty());
}

TEST_F(LinkSimulation, ZeroDelaySendsAtOnceButRecordsTheLastDueTime) {
    set_default_link_profile(link.handle, LinkProfile{});
    set_link_clock(link.handle, seconds(5));
    ASSERT_TRUE(send(1));
    EXPECT_EQ(left(), (std::vector<std::uint8_t>{1}));
    ASSERT_EQ(state().last_due.count(kPeer), 1u);
    EXPECT_EQ(state().last_due.at(kPeer), seconds(5));
    EXPECT_EQ(state().sequence, 0u);

    // An immediate send's error is the caller's to see.
    network->send_error = "Message too long";
    EXPECT_FALSE(send(2));
}

TEST_F(LinkSimulation, HeldDatagramLeavesOnlyAtTheNextCallAfterTheClockPasses) {
    set_default_link_profile(link.handle, LinkProfile{milliseconds(10), {}, 0.0});
    std::vector<std::uint8_t> bytes = {7, 7};
    ASSERT_TRUE(link.socket->send_to(bytes, kPeer));
    bytes[0] = 99;  // the held copy is the link's own
    EXPECT_EQ(state().sequence, 1u);

    set_link_clock(link.handle, milliseconds(9));
    poll();
    EXPECT_TRUE(network->log.empty()) << "not yet due";

    set_link_clock(link.handle, milliseconds(15));
    EXPECT_TRUE(network->log.empty()) << "moving the clock sends nothing by itself";
    poll();
    ASSERT_EQ(network->log.size(), 1u);
    EXPECT_EQ(network->log[0].bytes, (std::vector<std::uint8_t>{7, 7}));
    EXPECT_EQ(network->log[0].to, kPeer);

    // A send releases what is due before its own datagram, and a release's
    // errors reach nobody.
    ASSERT_TRUE(send(2));
    set_link_clock(link.handle, milliseconds(30));
    network->send_error = "No buffer space available";
    EXPECT_TRUE(send(3));
    EXPECT_EQ(left(), (std::vector<std::uint8_t>{7, 2}));
    ASSERT_EQ(state().queue.size(), 1u);
    EXPECT_EQ(state().queue.front().due, milliseconds(40));
}

TEST_F(LinkSimulation, DatagramsHeldWhenTheProfileIsClearedStillLeaveWhenDue) {
    set_default_link_profile(link.handle, LinkProfile{milliseconds(10), {}, 0.0});
    ASSERT_TRUE(send(1));
    set_default_link_profile(link.handle, std::nullopt);
    // Without a profile a send goes straight through, past the held one.
    ASSERT_TRUE(send(2));
    EXPECT_EQ(left(), (std::vector<std::uint8_t>{2}));
    set_link_clock(link.handle, milliseconds(10));
    poll();
    EXPECT_EQ(left(), (std::vector<std::uint8_t>{2, 1}));
    EXPECT_TRUE(state().queue.empty());
    ASSERT_TRUE(send(3));
    EXPECT_EQ(left(), (std::vector<std::uint8_t>{2, 1, 3}));
}

// Counts the send batches asked of it; sends go to the memory network.
struct BatchCountingTransport final : Transport {
    explicit BatchCountingTransport(std::shared_ptr<test::MemoryNetwork> network)
        : inner(std::move(network), kSelf) {}
    Result<void> send_to(std::span<const std::uint8_t> bytes,
                         const SocketAddress& destination) override {
        return inner.send_to(bytes, destination);
    }
    std::optional<Received> recv_from(std::span<std::uint8_t> buffer) override {
        return inner.recv_from(buffer);
    }
    SocketAddress local_address() const override { return kSelf; }
    void begin_send_batch() override { ++begun; }
    Status end_send_batch() override {
        ++ended;
        return err("the batch's first failure");
    }
    test::MemoryTransport inner;
    int begun = 0;
    int ended = 0;
};

TEST(LinkSimulationBatch, PassesSendBatchesToTheSocketBeneath) {
    auto network = std::make_shared<test::MemoryNetwork>();
    auto inner = std::make_unique<BatchCountingTransport>(network);
    BatchCountingTransport& counting = *inner;
    SimulatedLink link = create_simulated_link(std::move(inner), 1);
    Status ended;
    {
        SendBatch batch(*link.socket);
        EXPECT_EQ(counting.begun, 1);
        const std::uint8_t byte = 5;
        ASSERT_TRUE(link.socket->send_to({&byte, 1}, kPeer));
        ended = batch.end();
    }
    EXPECT_EQ(counting.ended, 1) << "ended once, not again at the scope's end";
    ASSERT_FALSE(ended);
    EXPECT_EQ(ended.error(), "the batch's first failure");
    EXPECT_EQ(network->log.size(), 1u);
}

TEST_F(LinkSimulation, EqualDueTimesLeaveInSendOrder) {
    set_default_link_profile(link.handle, LinkProfile{milliseconds(20), {}, 0.0});
    // Distinct destinations, so only the sequence numbers keep the order.
    std::vector<std::uint8_t> sent;
    for (std::uint8_t i = 1; i <= 12; ++i) {
        ASSERT_TRUE(send(i, peer(i)));
        sent.push_back(i);
    }
    set_link_clock(link.handle, milliseconds(20));
    poll();
    EXPECT_EQ(left(), sent);
}

TEST_F(LinkSimulation, EarlierDueTimesLeaveFirstAcrossDestinations) {
    set_link_profile(link.handle, peer(1), LinkProfile{milliseconds(30), {}, 0.0});
    set_link_profile(link.handle, peer(2), LinkProfile{milliseconds(10), {}, 0.0});
    ASSERT_TRUE(send(1, peer(1)));
    ASSERT_TRUE(send(2, peer(2)));
    set_link_clock(link.handle, milliseconds(20));
    poll();
    EXPECT_EQ(left(), (std::vector<std::uint8_t>{2}));
    set_link_clock(link.handle, milliseconds(30));
    poll();
    EXPECT_EQ(left(), (std::vector<std::uint8_t>{2, 1}));
}

// Finds a seed whose second jitter draw is smaller than its first, with the
// loss draw before each when `with_loss`.
std::uint64_t seed_with_falling_draws(bool with_loss, double& first, double& second) {
    for (std::uint64_t seed = 1;; ++seed) {
        SplitMix64 g{seed};
        if (with_loss) {
            g.next();
        }
        first = g.next_unit();
        if (with_loss) {
            g.next();
        }
        second = g.next_unit();
        if (second + 0.1 < first) {
            return seed;
        }
    }
}

TEST_F(LinkSimulation, OneDestinationKeepsItsOrderUnderJitter) {
    struct Case {
        const char* name;
        double loss;  // tiny but positive: a loss draw that never drops
    };
    const Case kCases[] = {{"no loss", 0.0}, {"loss draw first", 1e-300}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        double u1 = 0;
        double u2 = 0;
        const std::uint64_t seed = seed_with_falling_draws(c.loss > 0, u1, u2);
        LinkRig f(seed);
        const NetDuration delay = milliseconds(100);
        const NetDuration jitter = milliseconds(40);
        set_default_link_profile(f.link.handle, LinkProfile{delay, jitter, c.loss});
        set_link_clock(f.link.handle, seconds(1));

        ASSERT_TRUE(f.send(1));
        ASSERT_TRUE(f.send(2));
        ASSERT_EQ(f.state().queue.size(), 2u);
        const NetTime first_due = seconds(1) + from_seconds(0.1 + 0.04 * (2 * u1 - 1));
        for (const DelayedDatagram& d : f.state().queue) {
            SCOPED_TRACE(static_cast<int>(d.bytes[0]));
            // The second drew less jitter but is raised to the first's time.
            EXPECT_NEAR(static_cast<double>(d.due.count()), static_cast<double>(first_due.count()),
                        1000.0);
        }
        EXPECT_EQ(f.state().last_due.at(kPeer), f.state().queue.front().due);

        set_link_clock(f.link.handle, first_due - milliseconds(1));
        f.poll();
        EXPECT_TRUE(f.network->log.empty());
        set_link_clock(f.link.handle, first_due + milliseconds(1));
        f.poll();
        EXPECT_EQ(f.left(), (std::vector<std::uint8_t>{1, 2}));
    }
}

TEST_F(LinkSimulation, JitterNeverMakesADelayNegative) {
    // Delay 0 with jitter: every negative offset clamps to "now" and sends at
    // once; nothing is ever due before the clock.
    set_default_link_profile(link.handle, LinkProfile{{}, milliseconds(50), 0.0});
    set_link_clock(link.handle, seconds(2));
    for (std::uint8_t i = 0; i < 40; ++i) {
        ASSERT_TRUE(send(i, peer(i)));
    }
    EXPECT_FALSE(network->log.empty());
    EXPECT_FALSE(state().queue.empty());
    for (const DelayedDatagram& d : state().queue) {
        EXPECT_GT(d.due, seconds(2));
        EXPECT_LE(d.due, seconds(2) + milliseconds(50));
    }
    EXPECT_EQ(network->log.size() + state().queue.size(), 40u);
}

TEST_F(LinkSimulation, HugeDelayHoldsTheDatagramInsteadOfWrapping) {
    set_default_link_profile(link.handle, LinkProfile{NetDuration::max(), {}, 0.0});
    set_link_clock(link.handle, seconds(1));
    ASSERT_TRUE(send(1));
    set_link_clock(link.handle, seconds(1000));
    poll();
    EXPECT_TRUE(network->log.empty());
    EXPECT_EQ(state().queue.size(), 1u);
}

TEST_F(LinkSimulation, PerAddressProfileMatchesTheWholeAddressAndWinsOverTheDefault) {
    const std::array<std::uint8_t, 16> ip6 = {0xfe, 0x80, 15, 1};
    const SocketAddress held = SocketAddress::v6(ip6, 5000, 0, 2);
    set_default_link_profile(link.handle, LinkProfile{{}, {}, 1.0});
    set_link_profile(link.handle, held, LinkProfile{});

    struct Case {
        SocketAddress to;
        bool passes;
    };
    const Case kCases[] = {
        {held, true},
        {SocketAddress::v6(ip6, 5001, 0, 2), false},  // other port
        {SocketAddress::v6(ip6, 5000, 0, 3), false},  // other scope id
        {SocketAddress::v6(ip6, 5000, 1, 2), false},  // other flow information
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(address_text(c.to));
        const std::size_t before = network->log.size();
        ASSERT_TRUE(send(1, c.to));
        EXPECT_EQ(network->log.size() - before, c.passes ? 1u : 0u);
    }

    // Clearing both profiles makes the link transparent again.
    set_link_profile(link.handle, held, std::nullopt);
    set_default_link_profile(link.handle, std::nullopt);
    EXPECT_TRUE(state().profiles.empty());
    const std::size_t before = network->log.size();
    ASSERT_TRUE(send(2, SocketAddress::v6(ip6, 5001, 0, 2)));
    EXPECT_EQ(network->log.size() - before, 1u);
}

TEST_F(LinkSimulation, ReceivedDatagramsAreNeverDelayed) {
    set_default_link_profile(link.handle, LinkProfile{seconds(5), seconds(1), 0.5});
    network->inject(kPeer, kSelf, {4, 5, 6});
    std::array<std::uint8_t, 8> buffer{};
    auto got = link.socket->recv_from(buffer);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->size, 3u);
    EXPECT_EQ(got->source, kPeer);
    EXPECT_EQ(buffer[0], 4);
    EXPECT_FALSE(link.socket->recv_from(buffer));
}

TEST_F(LinkSimulation, SameSeedGivesTheSameConditions) {
    auto run = [](std::uint64_t seed) {
        LinkRig f(seed);
        set_default_link_profile(f.link.handle,
                                 LinkProfile{milliseconds(40), milliseconds(30), 0.3});
        std::vector<NetTime> dues;
        for (std::uint8_t i = 0; i < 20; ++i) {
            EXPECT_TRUE(f.send(i, peer(i)));
        }
        for (const auto& d : f.state().queue) {
            dues.push_back(d.due);
        }
        return std::make_pair(f.state().dropped, dues);
    };
    EXPECT_EQ(run(7), run(7));
    EXPECT_NE(run(7), run(8));
    const auto [dropped, dues] = run(7);
    EXPECT_GT(dropped, 0u);
    EXPECT_LT(dropped, 20u);
}

}  // namespace
}  // namespace kr::net
