#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "audio/audio_backend.h"
#include "shell/vars.h"

// What the client's message receiver keeps of the server's messages
// (server_messages.h).
namespace kr::engine {

struct ReceivedTexts {
    // The statistics key, the load-info and connection-error texts, the
    // dialog text with its two display flags, the voice of the last message
    // sound and whether the player asked the server for its map list.
    shell::SettingValue statistics_key = shell::IntForm{0};
    std::string load_info_text;
    std::string connection_error_text;
    std::string dialog_text;
    std::array<bool, 2> dialog_flags{};
    std::optional<audio::VoiceHandle> message_sound;
    bool map_list_requested = false;
    // The host clock when the server's end of the game arrived: its next
    // mission comes a round pause later.
    std::optional<std::uint64_t> game_end_ms;
};

}  // namespace kr::engine
