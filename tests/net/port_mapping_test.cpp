/*
 * Runs the NAT-PMP and UPnP clients, and the background thread that drives them, against fake
 * routers on loopback. A fake sends canned answers and logs what it was asked, so a test can check
 * both the parsed result and the exact bytes sent. Error texts are compared whole, so rewording a
 * message in the clients breaks tests here. Where a thread test uses a manual clock, it has to
 * wait for the thread to sleep on that clock before it reads the status.
 */
#include "net/port_mapping.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "net/nat_pmp.h"
#include "net/upnp.h"
#include "support/fake_router.h"
#include "support/run_queue_wait.h"

namespace kr::net {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

const Ipv4 kLoopback{127, 0, 0, 1};
using test::be16;
using test::be32;
using test::read16;
using test::read32;

TEST(NatPmp, MapsAndReadsTheRouterAddress) {
    test::NatPmpRouterFake fake;
    const auto address = natpmp_external_address(fake.router(), seconds(2));
    ASSERT_TRUE(address.ok()) << address.error();
    EXPECT_EQ(*address, (Ipv4{203, 0, 113, 7}));
    const auto mapped = natpmp_map(fake.router(), 28000, 28000, 7200, seconds(2));
    ASSERT_TRUE(mapped.ok()) << mapped.error();
    // 28000 was asked for but the fake grants 29000, so this passes only if the client reports the
    // port in the answer and not the one it requested.
    EXPECT_EQ(mapped->external_port, 29000);
    EXPECT_EQ(mapped->lifetime_seconds, 7200u);
    ASSERT_TRUE(fake.service.log().wait_for(2));
    // Request 0 was the address query. The map request is 12 bytes: version 0, opcode 1, two
    // reserved zeros, internal port, suggested external port and lifetime, big-endian. The literal
    // needs its explicit length 4, because a plain C string would end at the first zero byte.
    EXPECT_EQ(fake.service.log().requests()[1],
              std::string("\0\x01\0\0", 4) + be16(28000) + be16(28000) + be32(7200));
}

TEST(NatPmp, SkipsStrayDatagramsAndTakesTheAnswer) {
    test::FakeUdpService fake([](const std::string&) {
        // All four datagrams answer one request, and the first three have to be passed over
        // without ending the wait. In an answer the second byte is 0x80 plus the request's opcode,
        // so 0x81 belongs to a map request and not to this address query.
        return std::vector<std::string>{
            std::string("\0", 1),                                   // under 4 bytes
            std::string("\x01\x80\0\0", 4) + std::string(8, '\0'),  // wrong version
            std::string("\0\x81\0\0", 4) + std::string(8, '\0'),    // wrong opcode
            std::string("\0\x80\0\0", 4) + be32(1) + std::string("\x0A\0\0\x02", 4),
        };
    });
    const auto address = natpmp_external_address({kLoopback, fake.port()}, seconds(2));
    ASSERT_TRUE(address.ok()) << address.error();
    EXPECT_EQ(*address, (Ipv4{10, 0, 0, 2}));
}

TEST(NatPmp, ReportsEachFailure) {
    struct Case {
        std::string answer;
        const char* text;
    };
    // The first two answers are equally short, yet only the first is reported as such: a nonzero
    // result code is looked at before the length, so a refusal without an address field still
    // gives its reason. Code 9 has no text of its own and falls back to the unknown error.
    const Case kCases[] = {
        {std::string("\0\x80\0\0", 4), "NAT-PMP: short response (4 bytes)"},
        {std::string("\0\x80\0\x02", 4),
         "refused by the router: NAT-PMP result 2 (not authorized / refused, NAT-PMP may be "
         "disabled on the router)"},
        {std::string("\0\x80\0\x09", 4) + std::string(8, '\0'),
         "refused by the router: NAT-PMP result 9 (unknown error)"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        test::FakeUdpService fake(
            [&](const std::string&) { return std::vector<std::string>{c.answer}; });
        const auto address = natpmp_external_address({kLoopback, fake.port()}, seconds(2));
        ASSERT_FALSE(address.ok());
        EXPECT_EQ(address.error(), c.text);
    }

    // Answers for internal port 1234 and echoes the external port found at offset 6 of the
    // request. The right version and opcode with a foreign port give an error that names both
    // ports, where the stray datagrams above were skipped in silence.
    test::FakeUdpService other_port([](const std::string& request) {
        return std::vector<std::string>{std::string("\0\x81\0\0", 4) + be32(1) + be16(1234) +
                                        be16(read16(request, 6)) + be32(60)};
    });
    const auto mapped = natpmp_map({kLoopback, other_port.port()}, 28000, 0, 0, seconds(2));
    ASSERT_FALSE(mapped.ok());
    EXPECT_EQ(mapped.error(), "NAT-PMP: answer for port 1234, asked for 28000");

    // Nothing listens on a freed port: the refusal comes back as an ICMP error.
    std::uint16_t closed = 0;
    test::loopback_socket(platform::SocketKind::Datagram, closed);
    const auto refused = natpmp_external_address({kLoopback, closed}, seconds(2));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "refused by the router: NAT-PMP port closed on the router");
}

TEST(NatPmp, SilentRouterCostsTheTimeOutAndFourSends) {
    test::FakeUdpService silent([](const std::string&) { return std::vector<std::string>{}; });
    const auto start = std::chrono::steady_clock::now();
    const auto waited_before = test::run_queue_wait();
    const auto address = natpmp_external_address({kLoopback, silent.port()}, milliseconds(2000));
    const auto spent = std::chrono::steady_clock::now() - start;
    // What a busy machine added by keeping the thread from a processor.
    const auto held_up = test::run_queue_wait() - waited_before;
    ASSERT_FALSE(address.ok());
    EXPECT_EQ(address.error(), "no answer from the router (timed out)");
    EXPECT_GE(spent, milliseconds(1990));
    // Time the thread spent waiting for a processor is taken off: 3.4 s measured with 0.6 s held
    // up counts as 2.8 s and passes.
    EXPECT_LT(spent - held_up, milliseconds(3000)) << "held up for " << held_up.count() << " ns";
    EXPECT_TRUE(silent.log().wait_for(4));
    EXPECT_EQ(silent.log().size(), 4u);
}

// A UPnP gateway: an SSDP responder naming its description, and the HTTP
// server of the description and the control URL.
struct UpnpGatewayFake {
    std::string description_path = "/rootDesc.xml";
    std::string control_url = "ctl/IPConn";
    bool permanent_only = false;
    std::string external_ip = "198.51.100.4";
    // Both servers hold this, so the object has to stay where it was built. Order counts too: the
    // settings above exist before either server can call in, and since members are destroyed in
    // reverse, ssdp is gone before http, whose port it reads.
    test::FakeHttpServer http{[this](const std::string& request) { return answer(request); }};
    test::FakeUdpService ssdp{[this](const std::string&) {
        return std::vector<std::string>{
            "HTTP/1.1 200 OK\r\nLocation: http://127.0.0.1:" + std::to_string(http.port()) +
            description_path + "\r\n\r\n"};
    }};

    std::string answer(const std::string& request) {
        // Any path gets the description. Its PPP service comes first and the IP service second, so
        // a client that took the first match would end at /ppp. URLBase is empty, which leaves the
        // Location header's URL as the base for a relative control URL.
        if (request.starts_with("GET ")) {
            return test::http_ok(
                "<root><URLBase></URLBase><device><serviceList>"
                "<service><serviceType>urn:schemas-upnp-org:service:WANPPPConnection:1"
                "</serviceType><controlURL>/ppp</controlURL></service>"
                "<service><serviceType>urn:schemas-upnp-org:service:WANIPConnection:2"
                "</serviceType><controlURL>" +
                control_url + "</controlURL></service></serviceList></device></root>");
        }
        if (request.find("#AddPortMapping\"") != std::string::npos && permanent_only &&
            request.find("<NewLeaseDuration>0<") == std::string::npos) {
            return fault(725, "OnlyPermanentLeasesSupported");
        }
        // Deleting fails with 714, no such entry, on every call. The client takes that as success,
        // because the mapping being absent is what it wanted.
        if (request.find("#DeletePortMapping\"") != std::string::npos) {
            return fault(714, "NoSuchEntryInArray");
        }
        if (request.find("#GetExternalIPAddress\"") != std::string::npos) {
            // The blanks around the address make the client trim it before parsing.
            return test::http_ok("<u:r><NewExternalIPAddress> " + external_ip +
                                 " </NewExternalIPAddress></u:r>");
        }
        // An accepted add gets a body without any lease in it, so the lease the client returns
        // comes from its own request.
        return test::http_ok("<ok/>");
    }
    // A SOAP fault travels with HTTP status 500, which means the client has to read the body of a
    // failed response to find the code.
    static std::string fault(int code, const std::string& description) {
        const std::string body = "<s:Fault><detail><UPnPError><errorCode>" + std::to_string(code) +
                                 "</errorCode><errorDescription>" + description +
                                 "</errorDescription></UPnPError></detail></s:Fault>";
        return "HTTP/1.1 500 Internal Server Error\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n\r\n" + body;
    }
    SocketAddress ssdp_addr() const { return SocketAddress::v4(127, 0, 0, 1, ssdp.port()); }
    std::vector<std::string> posts() {
        std::vector<std::string> out;
        // Leaves out the GET of the description, so index 0 is the first SOAP call; the order is
        // that of the log.
        for (const auto& r : http.log().requests()) {
            if (r.starts_with("POST ")) {
                out.push_back(r);
            }
        }
        return out;
    }
};

TEST(UpnpDiscovery, FindsThePreferredServiceAndMaps) {
    UpnpGatewayFake fake;
    const auto control = discover_upnp_gateway(fake.ssdp_addr(), seconds(2));
    ASSERT_TRUE(control.ok()) << control.error();
    EXPECT_EQ(control->host, "127.0.0.1");
    EXPECT_EQ(control->port, fake.http.port());
    EXPECT_EQ(control->path, "/ctl/IPConn");  // beside the description, in the root
    EXPECT_EQ(control->service_type, "urn:schemas-upnp-org:service:WANIPConnection:2");
    EXPECT_EQ(control->local_addr, kLoopback);
    const auto search = fake.ssdp.log().requests().at(0);
    EXPECT_EQ(search,
              "M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\n"
              "MX: 2\r\nST: urn:schemas-upnp-org:device:InternetGatewayDevice:1\r\n\r\n");

    const auto lease =
        upnp_add_mapping(*control, 28000, 28000, kLoopback, seconds(3600), seconds(2));
    ASSERT_TRUE(lease.ok()) << lease.error();
    EXPECT_EQ(*lease, seconds(3600));
    const auto address = upnp_external_address(*control, seconds(2));
    ASSERT_TRUE(address.ok());
    EXPECT_EQ(*address, (Ipv4{198, 51, 100, 4}));
    EXPECT_TRUE(upnp_delete_mapping(*control, 28000, seconds(2)).ok());  // fault 714 is done
    const auto add = fake.posts().at(0);
    EXPECT_NE(add.find("POST /ctl/IPConn HTTP/1.1\r\n"), std::string::npos);
    EXPECT_NE(add.find("SOAPAction: \"urn:schemas-upnp-org:service:WANIPConnection:2#"
                       "AddPortMapping\"\r\n"),
              std::string::npos);
    EXPECT_NE(add.find("<u:AddPortMapping xmlns:u=\"urn:schemas-upnp-org:service:WANIPConnection:"
                       "2\"><NewRemoteHost></NewRemoteHost><NewExternalPort>28000</"
                       "NewExternalPort><NewProtocol>UDP</NewProtocol><NewInternalPort>28000</"
                       "NewInternalPort><NewInternalClient>127.0.0.1</NewInternalClient>"
                       "<NewEnabled>1</NewEnabled><NewPortMappingDescription>Korvel</"
                       "NewPortMappingDescription><NewLeaseDuration>3600</NewLeaseDuration>"
                       "</u:AddPortMapping>"),
              std::string::npos);
}

TEST(UpnpDiscovery, RefusesAControlUrlOnAnotherHost) {
    UpnpGatewayFake fake;
    // An absolute URL brings its own host, which is compared with the one that answered the
    // search. The refusal is kept as the result, so the caller reads this reason and not the
    // general time-out.
    fake.control_url = "http://10.9.9.9:80/ctl";
    const auto control = discover_upnp_gateway(fake.ssdp_addr(), milliseconds(600));
    ASSERT_FALSE(control.ok());
    EXPECT_EQ(control.error(), "UPnP: 10.9.9.9 is not the gateway 127.0.0.1 that answered");
    // One fetch only, although both searches were answered with the same location.
    EXPECT_EQ(fake.http.log().size(), 1u);
}

TEST(UpnpDiscovery, SilenceIsATimeOut) {
    test::FakeUdpService quiet([](const std::string&) { return std::vector<std::string>{}; });
    const auto control =
        discover_upnp_gateway(SocketAddress::v4(127, 0, 0, 1, quiet.port()), milliseconds(300));
    ASSERT_FALSE(control.ok());
    EXPECT_EQ(control.error(), "no answer from the router (timed out)");
    EXPECT_TRUE(quiet.log().wait_for(8));  // two rounds of four searches
}

TEST(UpnpDescription, ResolvesControlUrls) {
    struct Case {
        const char* location;
        const char* base;
        const char* control;
        const char* path;
    };
    // Case 1: the query is cut off before the last slash is looked for, so /dev/desc.xml gives the
    // directory /dev/ and the slash in ?x=/y does not count. Case 3: a URLBase that is not empty
    // replaces the location. Case 4: a path with a leading slash replaces the directory.
    const Case kCases[] = {
        {"http://10.0.0.1:5000/dev/desc.xml?x=/y", "", "ctl", "/dev/ctl"},
        {"http://10.0.0.1:5000/desc.xml", "", "ctl", "/ctl"},
        {"http://10.0.0.1:5000/desc.xml", "http://10.0.0.1:6000/base/", "ctl", "/base/ctl"},
        {"http://10.0.0.1:5000/a/desc.xml", "", "/abs", "/abs"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.location);
        // The first service matches by type but has an empty control URL and has to be passed
        // over. The second spells URN in capitals: the type is matched without regard to case yet
        // handed back as written, which is also how the test tells the two apart.
        const std::string description =
            std::string("<URLBase>") + c.base +
            "</URLBase><service><serviceType>urn:schemas-upnp-org:service:WANIPConnection:1"
            "</serviceType><controlURL></controlURL></service><service><serviceType>"
            "URN:schemas-upnp-org:service:WANIPConnection:1</serviceType><controlURL>" +
            c.control + "</controlURL></service>";
        const auto control = control_from_description(c.location, description);
        ASSERT_TRUE(control.ok()) << control.error();
        EXPECT_EQ(control->path, c.path);
        EXPECT_EQ(control->service_type, "URN:schemas-upnp-org:service:WANIPConnection:1");
    }
    const auto none = control_from_description("http://10.0.0.1/d.xml", "<service/>");
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error(), "UPnP: no WAN connection service in http://10.0.0.1/d.xml");
}

TEST(UpnpSoap, RetriesPermanentAndReportsFaults) {
    UpnpGatewayFake fake;
    int adds = 0;
    test::FakeHttpServer router([&](const std::string& request) {
        ++adds;
        if (request.find("<NewLeaseDuration>0<") != std::string::npos) {
            return test::http_ok("<ok/>");
        }
        return UpnpGatewayFake::fault(725, "OnlyPermanentLeasesSupported");
    });
    UpnpControl control{"127.0.0.1", router.port(), "/ctl", "urn:x:service:WANIPConnection:1",
                        kLoopback};
    const auto lease =
        upnp_add_mapping(control, 28000, 28000, kLoopback, seconds(3600), seconds(2));
    ASSERT_TRUE(lease.ok()) << lease.error();
    // A lease of 0 means permanent: 3600 is refused with 725, the same add goes out once more with
    // 0 and is accepted, which makes two requests.
    EXPECT_EQ(*lease, seconds(0));
    EXPECT_EQ(adds, 2);

    struct Case {
        std::string answer;
        const char* text;
    };
    // A fault is reported by its code, with the description only if there is one. Without a fault
    // in the body the HTTP status is reported, and a redirect counts as a failure: the 302 is not
    // followed to its Location.
    const Case kCases[] = {
        {UpnpGatewayFake::fault(718, "ConflictInMappingEntry"),
         "refused by the router: UPnP error 718 ConflictInMappingEntry"},
        {"HTTP/1.1 500 X\r\nContent-Length: 34\r\n\r\n<errorCode>501</errorCode><a></a>  ",
         "refused by the router: UPnP error 501"},
        {"HTTP/1.1 404 Not Found\r\n\r\n", "UPnP: AddPortMapping failed with HTTP 404"},
        {"HTTP/1.1 302 Found\r\nLocation: http://203.0.113.1/\r\n\r\n",
         "UPnP: AddPortMapping failed with HTTP 302"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        test::FakeHttpServer failing([&](const std::string&) { return c.answer; });
        control.port = failing.port();
        const auto failed =
            upnp_add_mapping(control, 28000, 28000, kLoopback, seconds(3600), seconds(2));
        ASSERT_FALSE(failed.ok());
        EXPECT_EQ(failed.error(), c.text);
    }
}

// Waits, with a guard against a hang, until the mapping thread sleeps on the
// manual clock: its status is then written.
void wait_until_sleeping(const platform::ManualClock& clock) {
    // Real time, because the manual clock moves only when a test moves it. Running out is not
    // reported here; the caller's own expectations have to show it.
    const auto guard = std::chrono::steady_clock::now() + seconds(10);
    while (clock.sleepers() == 0 && std::chrono::steady_clock::now() < guard) {
        std::this_thread::yield();
    }
}

// Moves the manual clock and waits, with a guard against a hang, until the
// mapping thread has taken the step in: a wait not yet due begins again, a
// due one first does its work.
void advance_and_settle(platform::ManualClock& clock, std::int64_t step_ms) {
    // Read before the clock moves. Read after, it could already include the wait the thread began
    // in response, and the loop would then spin until the guard ran out.
    const std::uint64_t before = clock.waits_begun();
    clock.advance_ms(step_ms);
    const auto guard = std::chrono::steady_clock::now() + seconds(10);
    while (clock.waits_begun() == before && std::chrono::steady_clock::now() < guard) {
        std::this_thread::yield();
    }
}

TEST(PortMappingThread, MapsByNatPmpRenewsAtHalfTheLeaseAndDeletesAtStop) {
    test::NatPmpRouterFake fake;
    fake.granted = 1;
    auto clock = std::make_shared<platform::ManualClock>();
    PortMappingConfig config;
    config.gateway = kLoopback;
    config.natpmp_port = fake.service.port();
    config.upnp = false;
    config.clock = clock;
    auto handle = start_port_mapping(28000, config);
    wait_until_sleeping(*clock);
    EXPECT_EQ(
        port_mapping_status(*handle),
        PortMappingStatus(PortMappingMapped{29000, Ipv4{203, 0, 113, 7}, PortMapMethod::NatPmp}));
    ASSERT_EQ(fake.service.log().size(), 2u);

    advance_and_settle(*clock, 499);
    EXPECT_EQ(fake.service.log().size(), 2u);
    clock->advance_ms(1);  // half of the 1 s lease
    ASSERT_TRUE(fake.service.log().wait_for(4));
    wait_until_sleeping(*clock);
    // The first round logged two requests, so index 2 opens the second. It asks for the full 7200
    // s again, although the router granted only 1 s.
    const auto renewal = fake.service.log().requests()[2];
    EXPECT_EQ(read16(renewal, 6), 29000);  // the port granted last time
    EXPECT_EQ(read32(renewal, 8), 7200u);

    // Dropping the handle stops the thread, which takes the mapping down on its way out: lifetime
    // 0 and external port 0 for internal port 28000.
    handle.reset();
    ASSERT_TRUE(fake.service.log().wait_for(5));
    const auto deletion = fake.service.log().requests()[4];
    EXPECT_EQ(read16(deletion, 4), 28000);
    EXPECT_EQ(read16(deletion, 6), 0);
    EXPECT_EQ(read32(deletion, 8), 0u);
}

TEST(PortMappingThread, FailuresNameTheMethodsWhenBothFail) {
    test::FakeUdpService silent([](const std::string&) { return std::vector<std::string>{}; });
    auto clock = std::make_shared<platform::ManualClock>();
    PortMappingConfig config;
    // Spent in real time on the sockets: nothing moves the manual clock in this test, yet both
    // time-outs run out.
    config.timeout = milliseconds(300);
    config.gateway = kLoopback;
    config.natpmp_port = silent.port();
    config.ssdp_addr = SocketAddress::v4(127, 0, 0, 1, silent.port());
    config.clock = clock;
    auto both = start_port_mapping(28000, config);
    wait_until_sleeping(*clock);
    EXPECT_EQ(port_mapping_status(*both),
              PortMappingStatus(PortMappingFailed{
                  "NAT-PMP: no answer from the router (timed out); UPnP: no answer from the "
                  "router (timed out)"}));
    both.reset();

    // A new clock, so that sleepers() can count nothing but the second thread.
    auto none_clock = std::make_shared<platform::ManualClock>();
    config.natpmp = false;
    config.upnp = false;
    config.clock = none_clock;
    auto none = start_port_mapping(28000, config);
    wait_until_sleeping(*none_clock);
    EXPECT_EQ(port_mapping_status(*none),
              PortMappingStatus(PortMappingFailed{"port mapping: no method enabled"}));
}

TEST(PortMappingThread, PermanentUpnpMappingWaitsForStopThenDeletes) {
    UpnpGatewayFake fake;
    fake.permanent_only = true;
    PortMappingConfig config;
    config.natpmp = false;
    config.ssdp_addr = fake.ssdp_addr();
    auto handle = start_port_mapping(28000, config);
    // The description, the add refused with 725, the add with lease 0 and the
    // address query.
    ASSERT_TRUE(fake.http.log().wait_for(4));
    // The fourth request in the log only shows that the address was asked for; the status is
    // written after the answer, so it can still be pending.
    const auto guard = std::chrono::steady_clock::now() + seconds(10);
    while (std::holds_alternative<PortMappingPending>(port_mapping_status(*handle)) &&
           std::chrono::steady_clock::now() < guard) {
        std::this_thread::yield();
    }
    EXPECT_EQ(
        port_mapping_status(*handle),
        PortMappingStatus(PortMappingMapped{28000, Ipv4{198, 51, 100, 4}, PortMapMethod::Upnp}));
    const auto posts = fake.posts();
    // The log's four requests less the GET: the refused add, the add with lease 0 at index 1 and
    // the address query.
    ASSERT_EQ(posts.size(), 3u);
    EXPECT_NE(posts[1].find("<NewLeaseDuration>0</NewLeaseDuration>"), std::string::npos);

    handle.reset();
    ASSERT_TRUE(fake.http.log().wait_for(5));
    EXPECT_NE(fake.posts().at(3).find("#DeletePortMapping\""), std::string::npos);
}

}  // namespace
}  // namespace kr::net
