// The server browser's master queries, as datagram_script.h reads its input:
// the first step's bytes are the master list as the setting holds it, read
// by parse_master_list with a name lookup of its own; the browser then asks
// those masters for their lists, and every later step is a datagram from a
// master, from a listed server or from a stranger. With the "answer" action
// a list reply or an information reply is first given the echo or the query
// id the browser is waiting for, so that the input reaches the pages and
// the found servers. After every step the browser may only have sent
// datagrams that decode, to masters, to addresses a master listed or to the
// LAN; its lists stay within what came, and the menus' rows build.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "datagram_script.h"
#include "engine/client/client_connect.h"
#include "engine/session/session.h"
#include "net/master_message.h"
#include "net/packet.h"
#include "net/server_browser.h"
#include "net_harness.h"

namespace {

using kr::fuzz::Bytes;
using kr::fuzz::require;
using kr::net::SocketAddress;

const SocketAddress kBrowser = SocketAddress::v4(10, 0, 0, 2, 5000);
const SocketAddress kListed = SocketAddress::v4(203, 0, 113, 7, 28000);
const SocketAddress kStranger = SocketAddress::v4(198, 51, 100, 66, 28100);

// Any name stands for one address of the documentation range, told apart
// by the name's length.
std::vector<SocketAddress> fake_lookup(const std::string& name, std::uint16_t port) {
    if (name.empty()) {
        return {};
    }
    return {SocketAddress::v4(192, 0, 2, static_cast<std::uint8_t>(name.size() % 250 + 1), port)};
}

class BrowserHarness {
public:
    explicit BrowserHarness(std::span<const std::uint8_t> master_text)
        : browser_(std::make_unique<kr::test::MemoryTransport>(network_, kBrowser), 0x5eed'0003,
                   {SocketAddress::v4(10, 0, 0, 255, 0)}) {
        const std::string text(master_text.begin(), master_text.end());
        masters_ = kr::engine::parse_master_list(text, fake_lookup);
        for (std::size_t i = 0; i < masters_.size(); ++i) {
            require(std::find(masters_.begin(), masters_.begin() + i, masters_[i]) ==
                    masters_.begin() + i);
        }
        // Without a usable master the steps still come from one.
        sources_ = {masters_.empty() ? kr::fuzz::kHarnessMaster : masters_[0],
                    masters_.size() > 1 ? masters_[1] : kStranger, kListed, kStranger};
        browser_.start_master_queries(masters_, now_);
        check_sent();
    }

    void step(const kr::fuzz::ScriptStep& s) {
        now_ += s.advance();
        Bytes bytes(s.bytes.begin(), s.bytes.end());
        const SocketAddress& from = sources_[s.source()];
        switch (s.action()) {
            case 1:
                answer_in_turn(bytes, from);
                break;
            case 2:
                browser_.resend_master_queries(now_);
                break;
            case 3:
                browser_.send_lan_queries(static_cast<std::uint16_t>(bytes.size() * 4099), now_);
                break;
            case 4:
                browser_.clear_found();
                break;
            case 5:
                browser_.start_master_queries(masters_, now_);
                break;
            default:
                break;
        }
        count_replies(bytes);
        network_->inject(from, kBrowser, std::move(bytes));
        (void)browser_.poll_browser_replies(now_);
        check_sent();
        check_lists();
    }

private:
    // The reply as the browser's own request would be answered.
    void answer_in_turn(Bytes& bytes, const SocketAddress& from) {
        if (kr::net::is_master_datagram(bytes)) {
            auto message = kr::net::decode_master_message(bytes);
            auto* reply = message ? std::get_if<kr::net::ListReply>(&*message) : nullptr;
            if (reply == nullptr) {
                return;
            }
            for (const auto& request : browser_.master_requests()) {
                if (request.master == from) {
                    reply->echo = request.echo;
                }
            }
            bytes = kr::net::encode_net_message(*reply);
            return;
        }
        auto packet = kr::net::decode_game_packet(bytes);
        auto* reply = packet ? std::get_if<kr::net::InfoReply>(&*packet) : nullptr;
        if (reply != nullptr && !browser_.pending().empty()) {
            reply->query_token = browser_.pending().back().id;
            bytes = kr::net::encode_game_packet(*reply);
        }
    }

    void count_replies(const Bytes& bytes) {
        if (kr::net::is_master_datagram(bytes)) {
            const auto message = kr::net::decode_master_message(bytes);
            if (const auto* reply =
                    message ? std::get_if<kr::net::ListReply>(&*message) : nullptr) {
                listed_.insert(reply->addresses.begin(), reply->addresses.end());
            }
        } else if (const auto packet = kr::net::decode_game_packet(bytes);
                   packet && std::holds_alternative<kr::net::InfoReply>(*packet)) {
            ++info_replies_;
        }
    }

    // Everything sent decodes and goes to a master, a listed server or a
    // LAN query target.
    void check_sent() {
        for (const kr::test::MemoryDatagram& datagram : network_->log) {
            require(datagram.from == kBrowser);
            kr::fuzz::require_decodable(datagram.bytes);
            const SocketAddress& to = datagram.to;
            const bool master = std::find(masters_.begin(), masters_.end(), to) != masters_.end();
            const bool lan = to.is_v4() && (to.ip[0] == 255 || to.ip[0] == 127 ||
                                            (to.ip[0] == 10 && to.ip[3] == 255));
            require(master || listed_.count(to) == 1 || lan);
            if (!kr::net::is_master_datagram(datagram.bytes)) {
                ++batches_bound_;
            }
        }
        network_->log.clear();
    }

    void check_lists() {
        const auto& found = browser_.found();
        require(found.size() <= info_replies_);
        for (std::size_t i = 0; i < found.size(); ++i) {
            const kr::net::ServerRow row =
                kr::net::build_server_row(found[i], i, kr::engine::kProtocolIdentity);
            require(row.index == i && row.address_text.starts_with("IP:"));
        }
        const auto& known = browser_.known_addresses();
        require(known.size() <= listed_.size());
        require(std::set<SocketAddress>(known.begin(), known.end()).size() == known.size());
        require(browser_.master_requests().size() <= masters_.size());
        require(browser_.pending().size() <= batches_bound_ + 1);
    }

    std::shared_ptr<kr::test::MemoryNetwork> network_ = std::make_shared<kr::test::MemoryNetwork>();
    kr::net::ServerBrowser browser_;
    kr::net::NetTime now_ = std::chrono::seconds(50);
    std::vector<SocketAddress> masters_;
    std::vector<SocketAddress> sources_;
    std::set<SocketAddress> listed_;
    std::size_t info_replies_ = 0;
    std::size_t batches_bound_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<kr::fuzz::ScriptStep> steps = kr::fuzz::split_script({data, size});
    if (steps.empty()) {
        return 0;
    }
    BrowserHarness harness(steps.front().bytes);
    for (std::size_t i = 1; i < steps.size(); ++i) {
        harness.step(steps[i]);
    }
    return 0;
}
