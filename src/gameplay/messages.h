#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

// The gameplay traffic between a game server and one client, as typed values:
// `GameMessage` from server to client, `ClientCommand` from client to server.
// Both follow the earlier game's script protocol (a tag with text arguments);
// each known tag has a variant here so that the rules and the client work on
// fields instead of argument positions. The bit coding is message_coding.h.
namespace kr::gameplay {

// A text the sender expects to repeat (formats, names) goes as Tagged, so the
// coding sends its bytes once per connection and then only a table index.
struct MessageText {
    enum class Mode : std::uint8_t { Plain = 0, Tagged = 1 };
    Mode mode = Mode::Plain;
    std::string text;

    static MessageText plain(std::string value) { return {Mode::Plain, std::move(value)}; }
    static MessageText tagged(std::string value) { return {Mode::Tagged, std::move(value)}; }
    bool is_tagged() const { return mode == Mode::Tagged; }
    bool operator==(const MessageText&) const = default;
};

// The tag of a ServerMessage with its typed arguments; the variant index is
// the sub-kind on the wire.
struct MsgClientJoin {
    MessageText name;
    std::string client_id;
    std::string team;
    std::string join_flag_a;
    std::string score;
    std::string score_total;
    std::string join_flag_b;
    std::string is_admin;
    std::string is_super_admin;
    bool operator==(const MsgClientJoin&) const = default;
};
struct MsgClientDrop {
    MessageText name;
    std::string client_id;
    bool operator==(const MsgClientDrop&) const = default;
};
struct MsgClientKilled {
    MessageText victim;
    MessageText killer;
    bool operator==(const MsgClientKilled&) const = default;
};
struct MsgClientScoreChanged {
    std::string score;
    std::string score_total;
    std::string client_id;
    bool operator==(const MsgClientScoreChanged&) const = default;
};
struct MsgTeamScoreChanged {
    std::string score;
    std::string score_total;
    std::string team;
    bool operator==(const MsgTeamScoreChanged&) const = default;
};
struct MsgAddTeam {
    std::string team;
    MessageText display_name;
    std::string score;
    std::string score_total;
    bool operator==(const MsgAddTeam&) const = default;
};
struct MsgLoadInfo {
    MessageText mission_name;
    bool operator==(const MsgLoadInfo&) const = default;
};
struct MsgLoadInfoDone {
    bool operator==(const MsgLoadInfoDone&) const = default;
};
struct MsgConnectionError {
    MessageText reason;
    bool operator==(const MsgConnectionError&) const = default;
};
struct MsgAdminForce {
    MessageText text;
    bool operator==(const MsgAdminForce&) const = default;
};
// Any other scripted tag ("MsgVote" ...), carried with all its arguments.
struct MsgOther {
    MessageText tag;
    std::vector<MessageText> args;
    bool operator==(const MsgOther&) const = default;
};

using ScriptedMessageKind =
    std::variant<MsgClientJoin, MsgClientDrop, MsgClientKilled, MsgClientScoreChanged,
                 MsgTeamScoreChanged, MsgAddTeam, MsgLoadInfo, MsgLoadInfoDone, MsgConnectionError,
                 MsgAdminForce, MsgOther>;

// One command for the client's HUD. The first nine kinds carry a value text,
// the last two none (their `value` stays empty).
enum class HudKind : std::uint8_t {
    clockShowTime = 0,
    clockSetTime = 1,
    clockVisible = 2,
    brainsMax = 3,
    brainsCount = 4,
    brainsVisible = 5,
    score = 6,
    lives = 7,
    sound = 8,
    targetPracticeDone = 9,
    soloGameOver = 10,
};

struct HudCommand {
    HudKind kind = HudKind::clockShowTime;
    std::string value;
    bool operator==(const HudCommand&) const = default;
};

// The script name of a HUD command ("clockShowTime" ...).
const char* hud_kind_name(HudKind kind);

// GameMessage variants, in the model's order (the wire kinds differ).
struct ServerMessage {
    MessageText message;
    ScriptedMessageKind kind;
    bool operator==(const ServerMessage&) const = default;
};
struct ChatMessage {
    std::string sender;
    MessageText voice;
    std::string pitch;
    MessageText message;
    std::vector<MessageText> args;
    bool operator==(const ChatMessage&) const = default;
};
struct CenterPrint {
    MessageText message;
    std::string time;
    std::string lines;
    bool lower_case_tag = false;
    bool operator==(const CenterPrint&) const = default;
};
struct BottomPrint {
    MessageText message;
    std::string time;
    std::string lines;
    bool lower_case_tag = false;
    bool operator==(const BottomPrint&) const = default;
};
struct ClearCenterPrint {
    bool operator==(const ClearCenterPrint&) const = default;
};
struct ClearBottomPrint {
    bool operator==(const ClearBottomPrint&) const = default;
};
struct SyncClock {
    std::string time;
    std::string mode;
    bool lower_case_tag = false;
    bool operator==(const SyncClock&) const = default;
};
struct MissionStart {
    std::string mission_counter;
    bool operator==(const MissionStart&) const = default;
};
struct MissionEnd {
    std::string mission_counter;
    bool operator==(const MissionEnd&) const = default;
};
struct MissionStartPhase1 {
    std::string mission_counter;
    std::string mission_name;
    std::string music;
    bool operator==(const MissionStartPhase1&) const = default;
};
struct MissionStartPhase2 {
    std::string mission_counter;
    std::string mission_name;
    bool operator==(const MissionStartPhase2&) const = default;
};
struct MissionStartPhase3 {
    std::string mission_counter;
    std::string mission_name;
    bool operator==(const MissionStartPhase3&) const = default;
};
struct GameStart {
    bool operator==(const GameStart&) const = default;
};
struct GameEnd {
    std::string statistics;
    bool operator==(const GameEnd&) const = default;
};
struct KRClient {
    HudCommand command;
    bool operator==(const KRClient&) const = default;
};
// With no vote running: empty mission, all counts 0, own_vote none.
struct VoteStatus {
    std::string mission;
    std::uint32_t yes_votes = 0;
    std::uint32_t no_votes = 0;
    std::uint32_t voters = 0;
    std::uint32_t seconds_left = 0;
    std::optional<bool> own_vote;
    bool operator==(const VoteStatus&) const = default;
};
struct MapListEntry {
    std::string mission;
    std::string title;
    bool operator==(const MapListEntry&) const = default;
};
struct MapList {
    std::vector<MapListEntry> entries;
    bool operator==(const MapList&) const = default;
};

using GameMessage =
    std::variant<ServerMessage, ChatMessage, CenterPrint, BottomPrint, ClearCenterPrint,
                 ClearBottomPrint, SyncClock, MissionStart, MissionEnd, MissionStartPhase1,
                 MissionStartPhase2, MissionStartPhase3, GameStart, GameEnd, KRClient, VoteStatus,
                 MapList>;

// The variant's own name ("CenterPrint" ...), for logs and test lines.
const char* game_message_name(const GameMessage& message);

// Script argument texts from message texts, one for one, each keeping its
// mode: a plain text loses every byte 1, which in the script form would begin
// a tagged-text reference; a tagged text stays as it is.
std::vector<MessageText> script_args_from_texts(const std::vector<MessageText>& texts);

// MapList entries from a flat list of texts taken two at a time (mission,
// title); an odd last text gets an empty title.
std::vector<MapListEntry> map_entries_from_texts(const std::vector<std::string>& texts);

enum class ObjectCommandKind : std::uint8_t {
    ToggleCamera = 0,
    DropPlayerAtCamera = 1,
    DropCameraAtPlayer = 2,
    SelectObject = 3,
    CycleTank = 4,
    TogglePlayerAI = 5,
};

// ClientCommand variants; every text of a command is plain.
struct MissionStartPhaseAck {
    std::uint8_t phase = 1;  // 1 to 3
    std::string mission_counter;
    bool operator==(const MissionStartPhaseAck&) const = default;
};
struct SpawnPlayer {
    bool operator==(const SpawnPlayer&) const = default;
};
struct MessageSent {
    std::string text;
    bool operator==(const MessageSent&) const = default;
};
struct TeamMessageSent {
    std::string text;
    bool operator==(const TeamMessageSent&) const = default;
};
struct ObjectCommand {
    ObjectCommandKind kind = ObjectCommandKind::ToggleCamera;
    std::vector<std::string> args;
    bool operator==(const ObjectCommand&) const = default;
};
struct CallVote {
    std::string mission;
    bool operator==(const CallVote&) const = default;
};
struct CastVote {
    bool yes = false;
    bool operator==(const CastVote&) const = default;
};
struct MapListRequest {
    bool operator==(const MapListRequest&) const = default;
};

using ClientCommand = std::variant<MissionStartPhaseAck, SpawnPlayer, MessageSent, TeamMessageSent,
                                   ObjectCommand, CallVote, CastVote, MapListRequest>;

}  // namespace kr::gameplay
