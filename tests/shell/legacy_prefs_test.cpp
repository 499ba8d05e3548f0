/*
 * Checks how import_legacy_prefs merges a client and a server prefs script, passed as text, into
 * one Vars of dotted keys. A key set by both scripts takes the server's value, and a mouse
 * sensitivity is derived from the link value when the scripts give none. The fixture test uses
 * parse_legacy_script_vars as its yardstick, so the import is held to the parser's own results.
 */
#include "shell/legacy_prefs.h"

#include <string>

#include <gtest/gtest.h>

#include "assets/layout.h"
#include "shell/legacy.h"
#include "shell/vars.h"
#include "support/legacy_prefs.h"

namespace kr::shell {
namespace {

using Text = SettingValue::Text;
using Int = SettingValue::Int;
using Float = SettingValue::Float;

TEST(ImportLegacyPrefs, ServerKeysGoOverTheClientsKeepingTheirSpelling) {
    const Vars prefs =
        import_legacy_prefs("$pref::Player::Name = \"Ann\";\n$Pref::Server::Port = 1234;\n",
                            "$PREF::SERVER::PORT = 28001;\n$Pref::Server::Name = \"LAN\";\n");
    // server.port stays second, where the client script put it, though 28001 comes from the server
    // script; server.name is new there and goes to the end.
    const Vars expected{{
        {"player.name", Text{"Ann"}},
        {"server.port", Int{28001}},
        {"server.name", Text{"LAN"}},
    }};
    EXPECT_EQ(prefs, expected);
}

TEST(ImportLegacyPrefs, EitherScriptMayBeEmpty) {
    EXPECT_TRUE(import_legacy_prefs("", "").entries.empty());
    const Vars server_only = import_legacy_prefs("", "$Pref::Server::MaxPlayers = 8;\n");
    EXPECT_EQ(server_only, (Vars{{{"server.max_players", Int{8}}}}));
}

TEST(ImportLegacyPrefs, TheTwoScriptsOfTheEarlierGameJoinInOrder) {
    const std::string client = assets::latin1_to_string(test::legacy_client_prefs_bytes());
    const std::string server = assets::latin1_to_string(test::legacy_server_prefs_bytes());
    const Vars prefs = import_legacy_prefs(client, server);
    // Joining the two parsed lists is the right expectation because the fixtures share no key and
    // the client one sets input.mouse_sensitivity itself, so nothing is replaced or derived.
    Vars expected = parse_legacy_script_vars(client);
    const Vars server_vars = parse_legacy_script_vars(server);
    expected.entries.insert(expected.entries.end(), server_vars.entries.begin(),
                            server_vars.entries.end());
    EXPECT_EQ(prefs, expected);
}

TEST(ImportLegacyPrefs, MakesTheMouseSensitivityFromTheLinkedOne) {
    struct Case {
        const char* client;
        const char* server;
        const char* sensitivity;  // nullptr: no key made
    };
    // The made value is 0.25 + 0.75 x the link value held to 0..1: 0.5 gives 0.625, 3 counts as 1
    // and -2 as 0. A text counts by its leading number, so "0.2 fast" gives 0.4 and "fast" counts
    // as 0.
    const Case kCases[] = {
        {"$pref::Input::LinkMouseSensitivity = 0.5;", "", "0.625"},
        {"$pref::Input::LinkMouseSensitivity = 3;", "", "1"},
        {"$pref::Input::LinkMouseSensitivity = -2;", "", "0.25"},
        {"$pref::Input::LinkMouseSensitivity = \"0.2 fast\";", "", "0.4"},
        {"$pref::Input::LinkMouseSensitivity = \"fast\";", "", "0.25"},
        {"$pref::Input::LinkMouseSensitivity = 0.1;", "", "0.325"},
        // The server script's link value counts too.
        {"", "$pref::Input::LinkMouseSensitivity = 1;", "1"},
        {"$pref::Input::KeyboardTurnSpeed = 2;", "", nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.client) + c.server);
        const Vars prefs = import_legacy_prefs(c.client, c.server);
        const SettingValue* made = find_setting_value(prefs, "input.mouse_sensitivity");
        if (c.sensitivity == nullptr) {
            EXPECT_EQ(made, nullptr);
            continue;
        }
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(*made, SettingValue(Text{c.sensitivity}));
        // Appended after the scripts' own keys.
        EXPECT_EQ(prefs.entries.back().key, "input.mouse_sensitivity");
    }
}

TEST(ImportLegacyPrefs, AGivenMouseSensitivityIsKept) {
    const Vars prefs = import_legacy_prefs("$pref::Input::mouseSensitivity = 0.9;",
                                           "$pref::Input::LinkMouseSensitivity = 0.5;");
    // The link's 0.5 would make 0.625, but the client's 0.9 already fills the key; the link value
    // stays as an entry of its own.
    const Vars expected{{
        {"input.mouse_sensitivity", Float{0.9f}},
        {"input.link_mouse_sensitivity", Float{0.5f}},
    }};
    EXPECT_EQ(prefs, expected);
}

}  // namespace
}  // namespace kr::shell
