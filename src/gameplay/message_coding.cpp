/*
 * Turns server messages and client commands into bits and back. Each one starts with an 8-bit
 * kind, and its fields follow in a fixed order without names, so a writer and its reader must
 * change together. Encoding visits the variant with MessageWriter, which passes scripted sub-kinds
 * to ScriptedWriter; decoding switches on the kind and calls the read helpers. Tagged texts go
 * through a text table on each side that fills as messages pass, so server messages must be
 * decoded in the order they were encoded. Client commands carry plain texts only and need no
 * shared table.
 */
#include "gameplay/message_coding.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

namespace kr::gameplay {

namespace {

using net::TextTable;
using platform::BitReader;
using platform::BitWriter;
using platform::WireResult;

// The wire kinds of a GameMessage that are not its variant index.
constexpr std::uint8_t kCenterPrintLower = 16;
// The three lower-case kinds have the same fields as 2, 3 and 6; the kind byte alone carries the
// lower_case_tag flag.
constexpr std::uint8_t kBottomPrintLower = 17;
constexpr std::uint8_t kSyncClockLower = 18;
constexpr std::uint8_t kVoteStatus = 19;
constexpr std::uint8_t kMapList = 20;

// Follows the size of the variant by itself. A sub-kind added there passes the decoder's range
// check at once, but read_scripted takes it through the default branch until it has a case of its
// own.
constexpr std::uint8_t kLastScriptedKind = std::variant_size_v<ScriptedMessageKind> - 1;
// The decoder refuses every HUD kind above this one, so a kind placed after soloGameOver has to
// move the bound.
constexpr std::uint8_t kLastHudKind = static_cast<std::uint8_t>(HudKind::soloGameOver);
// The HUD kinds from here on carry no value.
constexpr std::uint8_t kFirstBareHudKind = static_cast<std::uint8_t>(HudKind::targetPracticeDone);

// ClientCommand wire kinds.
constexpr std::uint8_t kPhaseAck = 0;  // to 2, one a phase
constexpr std::uint8_t kSpawnPlayer = 3;
constexpr std::uint8_t kMessageSent = 4;
constexpr std::uint8_t kTeamMessageSent = 5;
constexpr std::uint8_t kObjectCommand = 8;  // to 13, one an ObjectCommandKind
// With the first kind at 8 and TogglePlayerAI as the sixth, this is 13. The numbers 14 to 19 are
// free, so six more object commands fit before they would run into kCallVote.
constexpr std::uint8_t kLastObjectCommand =
    kObjectCommand + static_cast<std::uint8_t>(ObjectCommandKind::TogglePlayerAI);
constexpr std::uint8_t kCallVote = 20;
constexpr std::uint8_t kCastVote = 21;  // 22 for a yes vote
// Kinds 6, 7, 14 to 19 and everything above 23 stand for no command and end in the decoder's error
// branch.
constexpr std::uint8_t kMapListRequest = 23;

void write_u8(BitWriter& writer, std::uint8_t value) {
    writer.write_bits(value, 8);
}

WireResult<std::uint8_t> read_u8(BitReader& reader) {
    // KR_TRY names the result on success and returns the error from the enclosing function on
    // failure, so every reader below stops at its first bad field.
    KR_TRY(value, reader.read_bits(8));
    return static_cast<std::uint8_t>(*value);
}

// The counterpart of read_plain. It takes no table because a plain field never adds to one or
// refers to one.
void write_plain(BitWriter& writer, const std::string& text) {
    net::write_text_as_number(writer, text);
}

// Plain-text fields take no table entry, so any table serves; a tag 2 or 3
// fails here.
WireResult<std::string> read_plain(BitReader& reader, TextTable& table) {
    return net::read_tagged_text_checked(reader, table);
}

WireResult<std::uint32_t> read_u32_saturated(BitReader& reader) {
    KR_TRY(value, reader.read_varint());
    // Limits the value before narrowing it: 4294967296 becomes 4294967295, where a bare cast would
    // turn it into 0.
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(*value, std::numeric_limits<std::uint32_t>::max()));
}

// Writes only the fields of a sub-kind; MessageWriter has already sent the sub-kind number and the
// message text. std::visit needs an overload for every alternative, so a new one without a writer
// does not compile.
struct ScriptedWriter {
    BitWriter& w;
    TextTable& table;

    void text(const MessageText& t) const { write_message_text(w, table, t); }
    void plain(const std::string& t) const { write_plain(w, t); }

    void operator()(const MsgClientJoin& m) const {
        text(m.name);
        // read_scripted walks the same eight fields in the same order. All are plain texts, so a
        // swap on one side alone would not fail but would put values into the wrong fields.
        for (const std::string* field :
             {&m.client_id, &m.team, &m.join_flag_a, &m.score, &m.score_total, &m.join_flag_b,
              &m.is_admin, &m.is_super_admin}) {
            plain(*field);
        }
    }
    void operator()(const MsgClientDrop& m) const {
        text(m.name);
        plain(m.client_id);
    }
    void operator()(const MsgClientKilled& m) const {
        text(m.victim);
        text(m.killer);
    }
    void operator()(const MsgClientScoreChanged& m) const {
        plain(m.score);
        plain(m.score_total);
        plain(m.client_id);
    }
    void operator()(const MsgTeamScoreChanged& m) const {
        plain(m.score);
        plain(m.score_total);
        plain(m.team);
    }
    void operator()(const MsgAddTeam& m) const {
        plain(m.team);
        text(m.display_name);
        plain(m.score);
        plain(m.score_total);
    }
    void operator()(const MsgLoadInfo& m) const { text(m.mission_name); }
    void operator()(const MsgLoadInfoDone&) const {}
    void operator()(const MsgConnectionError& m) const { text(m.reason); }
    void operator()(const MsgAdminForce& m) const { text(m.text); }
    // The open form: the tag travels as a text and the arguments as a counted list, so a message
    // that fits no named sub-kind keeps its whole content.
    void operator()(const MsgOther& m) const {
        text(m.tag);
        write_message_text_list(w, table, m.args);
    }
};

// One overload for each alternative of GameMessage, each sending its kind byte before its fields.
// The members are references, so the writer must not outlive the bit stream and the table it was
// made from.
struct MessageWriter {
    BitWriter& w;
    TextTable& table;

    void kind(std::uint8_t k) const { write_u8(w, k); }
    void text(const MessageText& t) const { write_message_text(w, table, t); }
    void plain(const std::string& t) const { write_plain(w, t); }
    template <typename Print>
    void print(const Print& m, std::uint8_t plain_kind, std::uint8_t lower_kind) const {
        // Folds the flag into the kind: a CenterPrint goes out as 2 or 16, a BottomPrint as 3 or
        // 17, followed by the same three fields.
        kind(m.lower_case_tag ? lower_kind : plain_kind);
        text(m.message);
        plain(m.time);
        plain(m.lines);
    }

    void operator()(const ServerMessage& m) const {
        kind(0);
        // The variant index is the number on the wire, so the order of the alternatives in
        // ScriptedMessageKind is part of the format and cannot be rearranged on one side only.
        write_u8(w, static_cast<std::uint8_t>(m.kind.index()));
        text(m.message);
        std::visit(ScriptedWriter{w, table}, m.kind);
    }
    void operator()(const ChatMessage& m) const {
        kind(1);
        plain(m.sender);
        text(m.voice);
        plain(m.pitch);
        text(m.message);
        write_message_text_list(w, table, m.args);
    }
    void operator()(const CenterPrint& m) const { print(m, 2, kCenterPrintLower); }
    void operator()(const BottomPrint& m) const { print(m, 3, kBottomPrintLower); }
    void operator()(const ClearCenterPrint&) const { kind(4); }
    void operator()(const ClearBottomPrint&) const { kind(5); }
    void operator()(const SyncClock& m) const {
        kind(m.lower_case_tag ? kSyncClockLower : 6);
        plain(m.time);
        plain(m.mode);
    }
    void operator()(const MissionStart& m) const {
        kind(7);
        plain(m.mission_counter);
    }
    void operator()(const MissionEnd& m) const {
        kind(8);
        plain(m.mission_counter);
    }
    // The only phase message with a third field, the music, which is why the decoder reads it in
    // its own case and not through read_counter_and_name.
    void operator()(const MissionStartPhase1& m) const {
        kind(9);
        plain(m.mission_counter);
        plain(m.mission_name);
        plain(m.music);
    }
    void operator()(const MissionStartPhase2& m) const {
        kind(10);
        plain(m.mission_counter);
        plain(m.mission_name);
    }
    void operator()(const MissionStartPhase3& m) const {
        kind(11);
        plain(m.mission_counter);
        plain(m.mission_name);
    }
    void operator()(const GameStart&) const { kind(12); }
    void operator()(const GameEnd& m) const {
        kind(13);
        plain(m.statistics);
    }
    void operator()(const KRClient& m) const {
        kind(14);
        const auto hud = static_cast<std::uint8_t>(m.command.kind);
        write_u8(w, hud);
        // Must be the same test as in the decoder, or the reader would take the next bits for a
        // value. A value set on a bare kind is not sent, and the receiver sees it empty.
        if (hud < kFirstBareHudKind) {
            plain(m.command.value);
        }
    }
    void operator()(const VoteStatus& m) const {
        kind(kVoteStatus);
        plain(m.mission);
        w.write_varint(m.yes_votes);
        w.write_varint(m.no_votes);
        w.write_varint(m.voters);
        w.write_varint(m.seconds_left);
        // Packs three states into one byte: 0 for no vote yet, 1 for a vote against, 2 for a vote
        // in favour.
        write_u8(w, !m.own_vote ? 0 : (*m.own_vote ? 2 : 1));
    }
    void operator()(const MapList& m) const {
        kind(kMapList);
        // The count goes first because the entries have no end mark.
        w.write_varint(m.entries.size());
        for (const MapListEntry& entry : m.entries) {
            plain(entry.mission);
            plain(entry.title);
        }
    }
};

// Expects sub to be checked against kLastScriptedKind by the caller, since the default branch
// would read any other number as MsgOther. The common message text must already have been taken
// from the stream.
WireResult<ScriptedMessageKind> read_scripted(BitReader& r, TextTable& table, std::uint8_t sub) {
    switch (sub) {
        case 0: {
            MsgClientJoin m;
            KR_TRY(name, read_message_text(r, table));
            m.name = std::move(*name);
            // The pointer list has to stay equal to the one in ScriptedWriter.
            for (std::string* field :
                 {&m.client_id, &m.team, &m.join_flag_a, &m.score, &m.score_total, &m.join_flag_b,
                  &m.is_admin, &m.is_super_admin}) {
                KR_TRY(value, read_plain(r, table));
                *field = std::move(*value);
            }
            return ScriptedMessageKind(std::move(m));
        }
        case 1: {
            KR_TRY(name, read_message_text(r, table));
            KR_TRY(client_id, read_plain(r, table));
            return ScriptedMessageKind(MsgClientDrop{std::move(*name), std::move(*client_id)});
        }
        case 2: {
            KR_TRY(victim, read_message_text(r, table));
            KR_TRY(killer, read_message_text(r, table));
            return ScriptedMessageKind(MsgClientKilled{std::move(*victim), std::move(*killer)});
        }
        case 3:
        case 4: {
            // Both score messages consist of three plain texts, so they share the reads; sub alone
            // decides whether the last one is a client id or a team.
            KR_TRY(score, read_plain(r, table));
            KR_TRY(score_total, read_plain(r, table));
            KR_TRY(key, read_plain(r, table));
            if (sub == 3) {
                return ScriptedMessageKind(MsgClientScoreChanged{
                    std::move(*score), std::move(*score_total), std::move(*key)});
            }
            return ScriptedMessageKind(
                MsgTeamScoreChanged{std::move(*score), std::move(*score_total), std::move(*key)});
        }
        case 5: {
            KR_TRY(team, read_plain(r, table));
            KR_TRY(display_name, read_message_text(r, table));
            KR_TRY(score, read_plain(r, table));
            KR_TRY(score_total, read_plain(r, table));
            return ScriptedMessageKind(MsgAddTeam{std::move(*team), std::move(*display_name),
                                                  std::move(*score), std::move(*score_total)});
        }
        case 6: {
            KR_TRY(mission_name, read_message_text(r, table));
            return ScriptedMessageKind(MsgLoadInfo{std::move(*mission_name)});
        }
        case 7:
            return ScriptedMessageKind(MsgLoadInfoDone{});
        case 8: {
            KR_TRY(reason, read_message_text(r, table));
            return ScriptedMessageKind(MsgConnectionError{std::move(*reason)});
        }
        case 9: {
            KR_TRY(text, read_message_text(r, table));
            return ScriptedMessageKind(MsgAdminForce{std::move(*text)});
        }
        default: {
            KR_TRY(tag, read_message_text(r, table));
            KR_TRY(args, read_message_text_list(r, table));
            return ScriptedMessageKind(MsgOther{std::move(*tag), std::move(*args)});
        }
    }
}

// Builds the message by position, so CenterPrint and BottomPrint must both keep the member order
// message, time, lines, flag.
template <typename Print>
WireResult<GameMessage> read_print(BitReader& r, TextTable& table, bool lower_case_tag) {
    KR_TRY(message, read_message_text(r, table));
    KR_TRY(time, read_plain(r, table));
    KR_TRY(lines, read_plain(r, table));
    return GameMessage(
        Print{std::move(*message), std::move(*time), std::move(*lines), lower_case_tag});
}

WireResult<GameMessage> read_sync_clock(BitReader& r, TextTable& table, bool lower_case_tag) {
    KR_TRY(time, read_plain(r, table));
    KR_TRY(mode, read_plain(r, table));
    return GameMessage(SyncClock{std::move(*time), std::move(*mode), lower_case_tag});
}

// Serves MissionStart and MissionEnd, whose only field is the mission counter.
template <typename Mission>
WireResult<GameMessage> read_counter_only(BitReader& r, TextTable& table) {
    KR_TRY(counter, read_plain(r, table));
    return GameMessage(Mission{std::move(*counter)});
}

// Serves phases 2 and 3. The name is the second field on the wire and the second member of the
// struct, as the positional construction requires.
template <typename Phase>
WireResult<GameMessage> read_counter_and_name(BitReader& r, TextTable& table) {
    KR_TRY(counter, read_plain(r, table));
    KR_TRY(name, read_plain(r, table));
    return GameMessage(Phase{std::move(*counter), std::move(*name)});
}

WireResult<GameMessage> read_vote_status(BitReader& r, TextTable& table) {
    VoteStatus m;
    KR_TRY(mission, read_plain(r, table));
    m.mission = std::move(*mission);
    // The order of the list is the order in which the writer sends the counts.
    for (std::uint32_t* count : {&m.yes_votes, &m.no_votes, &m.voters, &m.seconds_left}) {
        KR_TRY(value, read_u32_saturated(r));
        *count = *value;
    }
    KR_TRY(own_vote, read_u8(r));
    // Zero leaves own_vote empty, which keeps a player who has not voted apart from one who voted
    // no.
    if (*own_vote != 0) {
        // Anything but a clear yes counts as a no.
        m.own_vote = *own_vote == 2;
    }
    return GameMessage(std::move(m));
}

WireResult<GameMessage> read_map_list(BitReader& r, TextTable& table) {
    KR_TRY(count, r.read_varint_count());
    MapList m;
    m.entries.reserve(*count);
    // A failed read returns the error for the whole message, so a caller never gets a list with
    // only some of its entries.
    for (std::uint64_t i = 0; i < *count; ++i) {
        KR_TRY(mission, read_plain(r, table));
        KR_TRY(title, read_plain(r, table));
        m.entries.push_back({std::move(*mission), std::move(*title)});
    }
    return GameMessage(std::move(m));
}

}  // namespace

void write_message_text(BitWriter& writer, TextTable& send_table, const MessageText& text) {
    if (text.is_tagged()) {
        // A full send table cannot take the text, and a receiver could not
        // either: past that point the bytes go as a plain text, which every
        // receiver reads.
        if (net::write_tagged_text(writer, send_table, text.text).ok()) {
            return;
        }
    }
    write_plain(writer, text.text);
}

WireResult<MessageText> read_message_text(BitReader& reader, TextTable& receive_table) {
    KR_TRY(read, net::read_tagged_text(reader, receive_table));
    // The mode tells how the text travelled, not how the sender held it: a tagged text sent plain
    // because the table was full arrives as Plain.
    return MessageText{read->from_table ? MessageText::Mode::Tagged : MessageText::Mode::Plain,
                       std::move(read->text)};
}

void write_message_text_list(BitWriter& writer, TextTable& send_table,
                             const std::vector<MessageText>& texts) {
    // The count is sent even for an empty list, as a single zero, so the reader knows that no
    // texts follow.
    writer.write_varint(texts.size());
    for (const MessageText& text : texts) {
        write_message_text(writer, send_table, text);
    }
}

// Must use the table that matches the sender's, since every tagged text in the list is resolved
// against it in turn.
WireResult<std::vector<MessageText>> read_message_text_list(BitReader& reader,
                                                            TextTable& receive_table) {
    KR_TRY(count, reader.read_varint_count());
    std::vector<MessageText> texts;
    texts.reserve(*count);
    for (std::uint64_t i = 0; i < *count; ++i) {
        KR_TRY(text, read_message_text(reader, receive_table));
        texts.push_back(std::move(*text));
    }
    return texts;
}

// Can add entries to send_table. Once encoded, a message has to reach the receiver, because later
// messages may refer to a text that it introduced.
void encode_server_message(BitWriter& writer, TextTable& send_table, const GameMessage& message) {
    std::visit(MessageWriter{writer, send_table}, message);
}

// Reads one message and leaves the reader just past its last field. The numbers 15 and 21 upwards
// have no case and are refused.
WireResult<GameMessage> decode_server_message(BitReader& reader, TextTable& receive_table) {
    TextTable& t = receive_table;
    KR_TRY(kind, read_u8(reader));
    switch (*kind) {
        case 0: {
            KR_TRY(sub, read_u8(reader));
            KR_TRY(message, read_message_text(reader, t));
            // Keeps unknown numbers away from the default branch of read_scripted. The test comes
            // after the text is read, so a broken text is reported before a bad sub-kind.
            if (*sub > kLastScriptedKind) {
                return platform::wire_invalid("message kind");
            }
            KR_TRY(scripted, read_scripted(reader, t, *sub));
            return GameMessage(ServerMessage{std::move(*message), std::move(*scripted)});
        }
        case 1: {
            KR_TRY(sender, read_plain(reader, t));
            KR_TRY(voice, read_message_text(reader, t));
            KR_TRY(pitch, read_plain(reader, t));
            KR_TRY(message, read_message_text(reader, t));
            KR_TRY(args, read_message_text_list(reader, t));
            return GameMessage(ChatMessage{std::move(*sender), std::move(*voice), std::move(*pitch),
                                           std::move(*message), std::move(*args)});
        }
        case 2:
        case kCenterPrintLower:
            // Both kinds share the reads, and the comparison turns the kind back into the flag: 16
            // gives true, 2 gives false.
            return read_print<CenterPrint>(reader, t, *kind == kCenterPrintLower);
        case 3:
        case kBottomPrintLower:
            return read_print<BottomPrint>(reader, t, *kind == kBottomPrintLower);
        case 4:
            return GameMessage(ClearCenterPrint{});
        case 5:
            return GameMessage(ClearBottomPrint{});
        case 6:
        case kSyncClockLower:
            return read_sync_clock(reader, t, *kind == kSyncClockLower);
        case 7:
            return read_counter_only<MissionStart>(reader, t);
        case 8:
            return read_counter_only<MissionEnd>(reader, t);
        case 9: {
            KR_TRY(counter, read_plain(reader, t));
            KR_TRY(name, read_plain(reader, t));
            KR_TRY(music, read_plain(reader, t));
            return GameMessage(
                MissionStartPhase1{std::move(*counter), std::move(*name), std::move(*music)});
        }
        case 10:
            return read_counter_and_name<MissionStartPhase2>(reader, t);
        case 11:
            return read_counter_and_name<MissionStartPhase3>(reader, t);
        case 12:
            return GameMessage(GameStart{});
        case 13: {
            KR_TRY(statistics, read_plain(reader, t));
            return GameMessage(GameEnd{std::move(*statistics)});
        }
        case 14: {
            KR_TRY(hud, read_u8(reader));
            // Tested before the cast below, so that a byte beyond the last kind never becomes a
            // HudKind.
            if (*hud > kLastHudKind) {
                return platform::wire_invalid("hud kind");
            }
            HudCommand command{static_cast<HudKind>(*hud), {}};
            if (*hud < kFirstBareHudKind) {
                KR_TRY(value, read_plain(reader, t));
                command.value = std::move(*value);
            }
            return GameMessage(KRClient{std::move(command)});
        }
        case kVoteStatus:
            return read_vote_status(reader, t);
        case kMapList:
            return read_map_list(reader, t);
        default:
            return platform::wire_invalid("server message kind");
    }
}

// Takes no text table, unlike the server side, as every text in a command is written plain.
void encode_client_command(BitWriter& writer, const ClientCommand& command) {
    std::visit(
        [&](const auto& c) {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, MissionStartPhaseAck>) {
                // Keeps the kind within 0 to 2. Without the clamp a phase of 4 would be written as
                // 3, which is kSpawnPlayer; with it, 0 is sent as phase 1 and 4 as phase 3.
                const std::uint8_t phase = std::clamp<std::uint8_t>(c.phase, 1, 3);
                write_u8(writer, static_cast<std::uint8_t>(kPhaseAck + phase - 1));
                write_plain(writer, c.mission_counter);
            } else if constexpr (std::is_same_v<C, SpawnPlayer>) {
                write_u8(writer, kSpawnPlayer);
            } else if constexpr (std::is_same_v<C, MessageSent>) {
                write_u8(writer, kMessageSent);
                write_plain(writer, c.text);
            } else if constexpr (std::is_same_v<C, TeamMessageSent>) {
                write_u8(writer, kTeamMessageSent);
                write_plain(writer, c.text);
            } else if constexpr (std::is_same_v<C, ObjectCommand>) {
                // The value of the enum is added to 8, so the order of ObjectCommandKind is part
                // of the format.
                write_u8(writer,
                         static_cast<std::uint8_t>(kObjectCommand + static_cast<int>(c.kind)));
                writer.write_varint(c.args.size());
                for (const std::string& arg : c.args) {
                    write_plain(writer, arg);
                }
            } else if constexpr (std::is_same_v<C, CallVote>) {
                write_u8(writer, kCallVote);
                write_plain(writer, c.mission);
            } else if constexpr (std::is_same_v<C, CastVote>) {
                // The answer is in the kind itself, 22 for yes and 21 for no, and no field
                // follows.
                write_u8(writer, c.yes ? kCastVote + 1 : kCastVote);
            } else {
                // A new alternative without a branch above stops the build here and cannot slip
                // out as a map list request.
                static_assert(std::is_same_v<C, MapListRequest>);
                write_u8(writer, kMapListRequest);
            }
        },
        command);
}

WireResult<ClientCommand> decode_client_command(BitReader& reader) {
    // A fresh table for every command: a reference finds nothing ("unknown
    // text") and a new entry is refused as a tagged text.
    TextTable none;
    KR_TRY(kind, read_u8(reader));
    const std::uint8_t k = *kind;
    // The ranges are tested before the switch because they cover several kinds each. Kind 1 gives
    // 1 - 0 + 1, phase 2, the reverse of the encoder's sum.
    if (k <= kPhaseAck + 2) {
        KR_TRY(counter, read_plain(reader, none));
        return ClientCommand(MissionStartPhaseAck{static_cast<std::uint8_t>(k - kPhaseAck + 1),
                                                  std::move(*counter)});
    }
    if (k >= kObjectCommand && k <= kLastObjectCommand) {
        KR_TRY(count, reader.read_varint_count());
        // The range test above bounds the difference to 0 to 5, so the cast gives an existing
        // command kind.
        ObjectCommand command{static_cast<ObjectCommandKind>(k - kObjectCommand), {}};
        command.args.reserve(*count);
        for (std::uint64_t i = 0; i < *count; ++i) {
            KR_TRY(arg, read_plain(reader, none));
            command.args.push_back(std::move(*arg));
        }
        return ClientCommand(std::move(command));
    }
    switch (k) {
        case kSpawnPlayer:
            return ClientCommand(SpawnPlayer{});
        case kMessageSent:
        case kTeamMessageSent: {
            KR_TRY(text, read_plain(reader, none));
            // Team and general chat have the same single field; only the kind tells them apart.
            if (k == kMessageSent) {
                return ClientCommand(MessageSent{std::move(*text)});
            }
            return ClientCommand(TeamMessageSent{std::move(*text)});
        }
        case kCallVote: {
            KR_TRY(mission, read_plain(reader, none));
            return ClientCommand(CallVote{std::move(*mission)});
        }
        case kCastVote:
        case kCastVote + 1:
            return ClientCommand(CastVote{k == kCastVote + 1});
        case kMapListRequest:
            return ClientCommand(MapListRequest{});
        default:
            return platform::wire_invalid("client command kind");
    }
}

}  // namespace kr::gameplay
