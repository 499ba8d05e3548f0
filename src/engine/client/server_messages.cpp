/*
 * Applies the server's messages to the client: receive() turns each message into a list of script
 * arguments, picks a branch by its type, and changes the player list, clock, HUD, prints, sounds
 * or mission loading. The handlers reach the host's state through parts_ and leave each other
 * values in the client's received texts. One such link is the statistics key, which a clock sync
 * stores and the end of the game uses. Once its own handling is done, receive() passes the message
 * on to the local client side if there is one.
 */
#include "engine/client/server_messages.h"

#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "audio/audio_backend.h"
#include "engine/client/client_replication.h"
#include "engine/console/console_log.h"
#include "engine/console/legacy_gui.h"
#include "engine/host/host.h"
#include "engine/host/host_hooks_impl.h"
#include "engine/host/host_timers.h"
#include "engine/host/host_user_files.h"
#include "engine/host/lending.h"
#include "engine/host/mission_loader.h"
#include "game/scrambler.h"
#include "gameplay/action_maps.h"
#include "gameplay/chat_wrap.h"
#include "gameplay/client_players.h"
#include "gameplay/client_text.h"
#include "gameplay/hud_state.h"
#include "gameplay/prints.h"
#include "gameplay/script_forms.h"
#include "platform/ascii.h"
#include "platform/decimal_text.h"
#include "shell/vars.h"

namespace kr::engine {

namespace {

// The fixed number of texts a scripted message is filled up or cut to, which lets receive() index
// the first ones directly.
constexpr std::size_t kScriptedArgs = 12;
constexpr std::uint8_t kPitchParam = 2;
// So near 0 that the game all but stands still: 1000 ms scaled by it are 0.01 ms.
constexpr float kPracticeTimeScale = 0.00001f;

constexpr std::string_view kPracticeDoneText =
    "Congratulations!  You have succeeded in destroying 5 tanks.  You can continue with target "
    "practice or return to the main menu.\n\nWould you like to continue with target practice?";

// An index past the end gives an empty text, so handlers can read optional arguments without
// checking the count. The empty text is static because a reference to it is returned; any other
// result lives only as long as the caller's list.
const std::string& arg(std::span<const std::string> args, std::size_t index) {
    static const std::string empty;
    return index < args.size() ? args[index] : empty;
}

bool solo_game(const RulesPart& rules) {
    return gameplay::flag_set(read_server_state(rules).solo_campaign);
}

std::uint64_t host_ms(const HostTimers& timers) {
    return timers.clock_ms;
}

// Whether argument 0 of a scripted message is a tag, the form in which the
// score-board messages arrive.
bool first_argument_tagged(const gameplay::ServerMessage& message) {
    // Only this kind carries a tag that has to be tested; every other kind counts as tagged.
    if (const auto* other = std::get_if<gameplay::MsgOther>(&message.kind)) {
        return other->tag.is_tagged();
    }
    return true;
}

}  // namespace

// Takes the range from first up to but not including end, and fills it with empty texts past the
// list's end: two texts read from 0 to 4 give four, the last two empty.
std::vector<std::string> strings_in_range(std::span<const std::string> texts, std::size_t first,
                                          std::size_t end) {
    std::vector<std::string> out;
    for (std::size_t i = first; i < end; ++i) {
        out.push_back(arg(texts, i));
    }
    return out;
}

// Plays the sound a message asks for, if any, and then adds its text to the chat. A sound that
// cannot be played is logged and does not hold back the text.
void ServerMessageReceiver::play_sound_message(std::string_view text, std::string_view voice,
                                               std::string_view pitch, bool is_chat) {
    ClientPart& client = parts_.client;
    ConsoleLog& log = parts_.console.log;
    audio::AudioBackend& audio = audio_of(parts_.audio);
    const gameplay::MessageSound sound = gameplay::play_message_sound(text, voice, pitch);
    if (sound.sound) {
        const std::string& path = sound.sound->path;
        const float factor =
            sound.sound->pitch
                ? static_cast<float>(platform::parse_number_lenient(*sound.sound->pitch))
                : 1.0f;
        const auto length = static_cast<float>(static_cast<double>(audio.wave_length_ms(path)) *
                                               static_cast<double>(factor));
        // A pitch that reads as 0 makes the length 0 as well, so it is reported here even if the
        // file exists.
        if (length == 0.0f) {
            console_log(log, LogLevel::error,
                        "** WAV file \"" + path + "\" is nonexistent or sound is zero-length **");
        } else if (length > kLongestMessageSoundMs) {
            console_log(log, LogLevel::error, "** WAV file \"" + path + "\" is too long **");
        } else {
            // Only one message sound is kept at a time. The old one is stopped only after the new
            // one has passed the length checks, so a bad file name does not cut it off.
            const std::optional<audio::VoiceHandle> previous =
                std::exchange(client.received.message_sound, {});
            if (previous && *previous != 0) {
                audio.stop_voice(*previous);
            }
            const audio::VoiceHandle voice_handle =
                audio.create_voice(kMessageSoundDescription, path, std::nullopt);
            // Without a pitch in the message the factor is 1 and the voice keeps the pitch it was
            // created with.
            if (factor != 1.0f) {
                audio.set_voice_param(voice_handle, kPitchParam, factor);
            }
            (void)audio.start_voice(voice_handle);
            client.received.message_sound = voice_handle;
        }
    }
    gameplay::add_chat_lines(client.client_play, sound.text_before, is_chat,
                             play_gui_is_content(parts_.legacy), host_ms(parts_.timers));
}

// Stores the list whether or not it was asked for, and opens the vote menu only as the answer to
// the player's request.
void ServerMessageReceiver::receive_map_list(std::span<const gameplay::MapListEntry> entries) {
    ClientPart& client = parts_.client;
    ConsolePart& console = parts_.console;
    client.client_play.map_list.assign(entries.begin(), entries.end());
    // The request is used up by the first list to arrive, even an empty one or one that comes when
    // the menu cannot open. Later lists then only refresh the stored one.
    const bool requested = std::exchange(client.received.map_list_requested, false);
    if (!entries.empty() && requested && play_gui_is_content(parts_.legacy) && console.booted) {
        // The movement bindings are switched off before the menu is requested, so its keys do not
        // also drive the tank.
        gameplay::deactivate_action_map(console.action_maps, "MoveMap");
        console.key_functions.vote_menu_requested = true;
    }
}

// Argument 0 is the message type and argument 1 its text, so the values start at 2. A type not
// listed here changes nothing, and a missing value reads as empty.
void ServerMessageReceiver::handle_scoreboard_message(std::string_view type,
                                                      std::span<const std::string> args) {
    ClientPart& client = parts_.client;
    const RulesPart& rules = parts_.rules;
    gameplay::PlayerList& list = client.client_play.player_list;
    if (type == "MsgAddTeam") {
        // A solo game has no team rows, so the team messages are passed over there, both this one
        // and the team score.
        if (!solo_game(rules)) {
            gameplay::add_team_row(list, arg(args, 2), arg(args, 3), arg(args, 4), arg(args, 5));
        }
    } else if (type == "MsgLoadInfo") {
        client.received.load_info_text = arg(args, 2);
    } else if (type == "MsgClientJoin") {
        // The texts shown to the player are stripped of their tags first; the remaining arguments
        // go to the list as they came.
        const std::string join_text = gameplay::detag_text(arg(args, 1));
        const std::string name = gameplay::detag_text(arg(args, 2));
        const std::string team = gameplay::detag_text(arg(args, 4));
        gameplay::set_team_text(client.client_play, join_text, team, solo_game(rules));
        gameplay::add_player_row(list, arg(args, 3), name, team, arg(args, 6), arg(args, 7),
                                 arg(args, 9), arg(args, 10));
    } else if (type == "MsgClientDrop") {
        // Argument 3 names the row, as it does when the player joins.
        gameplay::remove_player_row(list, arg(args, 3));
    } else if (type == "MsgConnectionError") {
        client.received.connection_error_text = arg(args, 2);
    } else if (type == "MsgTeamScoreChanged") {
        if (!solo_game(rules)) {
            gameplay::set_team_score_line(list, arg(args, 4), arg(args, 2), arg(args, 3));
        }
    } else if (type == "MsgClientScoreChanged") {
        // The message has the row's argument last, while the function takes it first: 4, then 2
        // and 3.
        gameplay::set_player_score_line(list, arg(args, 4), arg(args, 2), arg(args, 3));
    }
}

// Carries out one HUD command, whose value is always a text. Some values are stored as they are,
// and others go through a setter or a flag parser.
void ServerMessageReceiver::handle_local_server_message(const gameplay::HudCommand& command) {
    ClientPart& client = parts_.client;
    HostTimers& timers = parts_.timers;
    audio::AudioBackend& audio = audio_of(parts_.audio);
    using gameplay::HudKind;
    gameplay::HudState& hud = client.client_play.hud;
    const std::string& text = command.value;
    switch (command.kind) {
        case HudKind::clockShowTime:
            client.client_play.clock.show_text = text;
            break;
        case HudKind::clockSetTime:
            // The start is taken from hud_clock_ms and not straight from the host clock, as in the
            // clock sync below.
            gameplay::set_clock_time(client.client_play.clock, text, hud_clock_ms(client, timers));
            break;
        case HudKind::clockVisible:
            client.client_play.clock.visible = gameplay::parse_hud_flag(text);
            break;
        case HudKind::brainsMax:
            hud.brains_max = text;
            break;
        case HudKind::brainsCount:
            gameplay::set_brains_count(hud, text);
            break;
        case HudKind::brainsVisible:
            hud.brains_visible = gameplay::parse_hud_flag(text);
            break;
        case HudKind::score:
            gameplay::set_score(hud, text);
            break;
        case HudKind::lives:
            gameplay::set_lives(hud, text);
            break;
        case HudKind::sound: {
            // Profile names are tried first, so a text that is both a profile name and a number
            // plays the profile and ends no voice.
            if (audio.find_profile(text)) {
                (void)audio.play_profile(text, std::nullopt);
            } else {
                // A number names a voice to end; anything else reads as 0.
                audio.stop_voice(
                    static_cast<audio::VoiceHandle>(leading_integer(text).value_or(0)));
            }
            break;
        }
        case HudKind::targetPracticeDone:
            // Time is slowed even without menus; only the dialog depends on them.
            parts_.time_scale = shell::FloatForm{kPracticeTimeScale};
            if (parts_.menu.states) {
                client.received.dialog_text = std::string(kPracticeDoneText);
                client.received.dialog_flags = {false, true};
            }
            break;
        case HudKind::soloGameOver:
            // The end of a solo game is left to a host timer and not run inside the message.
            // Without menus nothing is filed.
            if (parts_.menu.states) {
                (void)file_host_timer(timers, 0, HostTimerKind::solo_game_end);
            }
            break;
    }
}

// Gives the time base of the HUD clock: the server's step time while the client replicates a
// server, otherwise the host clock. Every clock start in these handlers uses it, because times
// from the two bases cannot be compared.
std::uint64_t hud_clock_ms(const ClientPart& client, const HostTimers& timers) {
    if (client.client_replication) {
        return client.client_replication->server_steps_ms;
    }
    return host_ms(timers);
}

// A mode other than 0 only restarts the clock, while mode 0 is the sync that also renews the
// statistics key. A mode that is not a number counts as 0.
void ServerMessageReceiver::apply_sync_clock(std::string_view time, std::string_view mode) {
    ClientPart& client = parts_.client;
    const HostTimers& timers = parts_.timers;
    gameplay::ClockState& clock = client.client_play.clock;
    if (leading_integer(mode).value_or(0) != 0) {
        gameplay::set_clock_time(clock, time, hud_clock_ms(client, timers));
        clock.show_text = "30";
        // Returns before the key is touched, so such a sync leaves the statistics key of the round
        // as it was.
        return;
    }
    // The text is kept exactly as sent, since apply_game_end builds its decoder from it. "480" and
    // "480.0" are the same time but not the same key.
    client.received.statistics_key = shell::TextForm{std::string(time)};
    clock.show_text = "-1";
    clock.visible = false;
    // The round's time left as the player enters it: a player is shown how
    // long the round still runs, not only its last half minute. An untimed
    // round sends 0 and shows no clock.
    clock.shows_time_left = platform::parse_number_lenient(time) > 0.0;
    // With "300" the clock starts at 300; with "0" it is not set at all and stays hidden.
    if (clock.shows_time_left) {
        gameplay::set_clock_time(clock, time, hud_clock_ms(client, timers));
    }
}

void ServerMessageReceiver::apply_game_start() {
    ClientPart& client = parts_.client;
    // A new game starts from nothing: the last one's clock is not this one's
    // (the server sets it as the player enters the round), and in a network
    // game every column of the board goes back to 0, the kills, deaths and
    // assists with the scores: the server's statistics restart with the
    // game, and its next list fills them in.
    gameplay::ClockState& clock = client.client_play.clock;
    // Read before the reset because the next assignment clears the whole clock; last_shown is the
    // one field that carries over.
    const std::optional<std::int32_t> last_shown = clock.last_shown;
    clock = gameplay::ClockState{};
    clock.last_shown = last_shown;
    if (!solo_game(parts_.rules)) {
        // The last game's results stay up while a joined player loads the
        // next map: they go on showing how that game ended.
        gameplay::keep_results_rows(client.client_play);
        // The board is cleared only after the results rows have been kept; the other way round
        // they would hold the zeroed scores.
        gameplay::PlayerList& board = client.client_play.player_list;
        gameplay::reset_score_board(board);
        gameplay::apply_player_stats(board, {}, true);
    }
}

// Closes a game. A network game records its statistics, drops the key and shows the end screen,
// while a solo game only has its sounds stopped here.
void ServerMessageReceiver::apply_game_end(std::string_view statistics) {
    ClientPart& client = parts_.client;
    const bool solo = solo_game(parts_.rules);
    if (!solo) {
        // Keyed by the clock text of the last SyncClock: a text that does not
        // decode under that key counts no game.
        const auto* key = std::get_if<shell::TextForm>(&client.received.statistics_key.v);
        const game::Scrambler codec = game::make_scrambler(key ? key->value : "");
        // Text that does not decode becomes an empty string, whose first word reads as 0, so the
        // test below skips it.
        const std::string words =
            game::unscramble_stored_value(codec, statistics).value_or(std::string());
        // The first word says whether the game counts, and the next two are the recorded numbers:
        // "1 12 3" records 12 and 3, "0 12 3" records nothing.
        if (platform::parse_number_lenient(shell::nth_word(words, 0)) != 0.0) {
            host_record_game_stats(parts_.user, parts_.console.log,
                                   platform::parse_number_lenient(shell::nth_word(words, 1)),
                                   platform::parse_number_lenient(shell::nth_word(words, 2)));
        }
    }
    audio_of(parts_.audio).stop_all();
    if (solo) {
        // Seam: the menus show screen 6, the solo results.
        return;
    }
    // A key serves one game only. Back in its number form, it holds no text until the next sync
    // sends one.
    client.received.statistics_key = shell::IntForm{0};
    client.received.game_end_ms = host_ms(parts_.timers);
    gameplay::refresh_player_list(client.client_play);
    // The end-of-game screen becomes the content; the cursor comes back.
    set_dialog_content(parts_.legacy, parts_.effects, LegacyGui::EndGameGui);
}

void ServerMessageReceiver::receive(const gameplay::GameMessage& message) {
    // The arguments in the order a script call would have them. Some branches below read these
    // texts and others the typed fields of the message itself.
    const std::vector<std::string> args = gameplay::message_to_script_call(message);
    const std::uint64_t now = host_ms(parts_.timers);
    // Here the name client means the play state, not the whole client part as in the other
    // methods.
    gameplay::ClientPlay& client = parts_.client.client_play;
    // The branches are chosen when compiling, and a type without a branch does nothing. A new
    // message type therefore builds without a warning here but has no effect until it is added.
    std::visit(
        [&](const auto& m) {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, gameplay::ServerMessage>) {
                const std::vector<std::string> texts = strings_in_range(args, 0, kScriptedArgs);
                // The sound and the chat line come before the board changes. Every scripted
                // message gets them, even one whose first argument is no tag.
                play_sound_message(texts[1], "", "", false);
                if (first_argument_tagged(m)) {
                    handle_scoreboard_message(texts[0], texts);
                }
            } else if constexpr (std::is_same_v<M, gameplay::ChatMessage>) {
                const std::string& voice = arg(args, 1);
                // An empty voice is replaced by "default". The text built by this choice lives
                // until the call ends, so the receiver must not keep a view of it.
                play_sound_message(arg(args, 3), voice.empty() ? "default" : voice, arg(args, 2),
                                   true);
            } else if constexpr (std::is_same_v<M, gameplay::CenterPrint>) {
                gameplay::show_center_print(client, arg(args, 0), arg(args, 1), arg(args, 2), now);
            } else if constexpr (std::is_same_v<M, gameplay::BottomPrint>) {
                gameplay::show_bottom_print(client, arg(args, 0), arg(args, 1), arg(args, 2), now);
            } else if constexpr (std::is_same_v<M, gameplay::ClearCenterPrint>) {
                gameplay::hide_print(client, gameplay::PrintWhich::center);
                // Hiding the print does not stand in for emptying it, so the text is cleared as
                // well; the bottom print is treated the same way.
                client.center_print.text.clear();
            } else if constexpr (std::is_same_v<M, gameplay::ClearBottomPrint>) {
                gameplay::hide_print(client, gameplay::PrintWhich::bottom);
                client.bottom_print.text.clear();
            } else if constexpr (std::is_same_v<M, gameplay::SyncClock>) {
                apply_sync_clock(arg(args, 0), arg(args, 1));
            } else if constexpr (std::is_same_v<M, gameplay::MissionEnd>) {
                audio_of(parts_.audio).stop_all();
                // Lighting still waiting for the mission that just ended is called off.
                parts_.loading.lighting_pending = false;
            } else if constexpr (std::is_same_v<M, gameplay::MissionStartPhase1>) {
                // Each of the three loading phases passes on the mission counter it came with, so
                // the loader can tell which mission a phase belongs to.
                parts_.mission_loader.phase_1(m.mission_counter, m.mission_name, m.music);
            } else if constexpr (std::is_same_v<M, gameplay::MissionStartPhase2>) {
                parts_.mission_loader.phase_2(m.mission_counter);
            } else if constexpr (std::is_same_v<M, gameplay::MissionStartPhase3>) {
                parts_.mission_loader.phase_3(m.mission_counter, m.mission_name);
            } else if constexpr (std::is_same_v<M, gameplay::GameStart>) {
                apply_game_start();
            } else if constexpr (std::is_same_v<M, gameplay::GameEnd>) {
                apply_game_end(arg(args, 0));
            } else if constexpr (std::is_same_v<M, gameplay::KRClient>) {
                handle_local_server_message(m.command);
            } else if constexpr (std::is_same_v<M, gameplay::VoteStatus>) {
                gameplay::set_vote_status(client, m.mission, m.yes_votes, m.no_votes, m.voters,
                                          m.seconds_left, m.own_vote, now);
            } else if constexpr (std::is_same_v<M, gameplay::MapList>) {
                receive_map_list(m.entries);
            }
        },
        message);
    // The menus see every message as a local game's receiver does.
    if (parts_.client_side) {
        parts_.client_side->local_message(message);
    }
}

}  // namespace kr::engine
