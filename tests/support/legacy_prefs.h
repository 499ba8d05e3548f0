#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// The earlier game's two preference scripts as the game left them on disk:
// Latin-1 bytes, one global assignment a line, with the comments, calls and
// stray globals such files carry.
namespace kr::test {

inline std::string join_script_lines(std::initializer_list<std::string_view> lines,
                                     std::string_view line_end) {
    std::string out;
    for (const std::string_view line : lines) {
        out += line;
        out += line_end;
    }
    return out;
}

// The client's prefs: CR LF lines, a player name with an e acute (byte E9), a
// colour code, a hex escape and an escaped quote, unquoted numbers and texts,
// a bot-slot style numbered channel, a repeated name in other letter case,
// and a last line that has no line end.
inline std::string legacy_client_prefs_bytes() {
    std::string text = join_script_lines(
        {
            "// Varnath client preferences",
            "",
            "$pref::Player::Name = \"Ren\xE9 \\\"Ace\\\" \\c2\\x41\";",
            "   $pref::Video::maxFps = 60;",
            "$pref::Graphics::bloom = 0.7;",
            "$pref::Video::resolution = 800 600 32;",
            "$pref::Net::PortMapping = true;",
            "exec(\"~/client/extra.cs\");",
            "$pref::Audio::channelVolume2 = \"0.8\";",
            "$pref::Audio::channelVolume3 = 0.5;",
            "$pref::Player::tankSelection = 2;",
            "$pref::Video::windowMode = ;",
            "$pref::Player::Name",
            "$missionLoaded = 1;",
            "$PREF::VIDEO::MAXFPS = 75;",
        },
        "\r\n");
    text += "$ pref::Input::mouseSensitivity = -1.5e-1";
    return text;
}

// The server's prefs: LF lines, the server's name, port and password, one bot
// slot, a global outside the preferences and a map rotation with a TAB escape.
inline std::string legacy_server_prefs_bytes() {
    return join_script_lines(
        {
            "$Pref::Server::Name = \"Caf\xE9 LAN\";",
            "$Pref::Server::Port = 28000;",
            "$Pref::Server::Password = \"\";",
            "$pref::Server::BotName0 = \"Sarge\";",
            "$pref::Server::Bot0 = \"Heavy\";",
            "$pref::Server::BotTeam0 = 1;",
            "$Server::Status = \"running\";",
            "$pref::Server::mapRotation = \"Desert\\tCanyon\";",
            "$Pref::Server::MaxPlayers = 16;",
        },
        "\n");
}

}  // namespace kr::test
