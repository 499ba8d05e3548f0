/*
 * Converts typed game messages, HUD commands and client commands to the positional arguments of
 * script calls, and reads the first two back. script_to_message accepts a message when writing the
 * result out again gives the same arguments, so a typed form that cannot hold everything is
 * refused instead of losing data. Trailing empty plain arguments carry no meaning, which is why
 * lists are trimmed before they are compared. message_to_script_call goes further and fills
 * placeholders to get finished texts. Nothing is kept between calls.
 */
#include "gameplay/script_forms.h"

#include <charconv>
#include <iterator>
#include <utility>

#include "platform/ascii.h"
#include "platform/overload.h"

namespace kr::gameplay {

namespace {

// Room for the four fixed chat arguments and ten more. Shorter lists are padded to this length;
// longer ones are not cut.
constexpr std::size_t kChatMessageArgs = 14;

// Indexed by the variant's index in scripted_kind_name, so the order must be that of the
// alternatives in ScriptedMessageKind. MsgOther has no entry, because it carries its own tag.
constexpr const char* kKindNames[] = {
    "MsgClientJoin",       "MsgClientDrop", "MsgClientKilled", "MsgClientScoreChanged",
    "MsgTeamScoreChanged", "MsgAddTeam",    "MsgLoadInfo",     "MsgLoadInfoDone",
    "MsgConnectionError",  "MsgAdminForce"};
// Catches a kind added without a name, but not two names in the wrong order.
static_assert(std::size(kKindNames) + 1 == std::variant_size_v<ScriptedMessageKind>);

// hud_from_script searches this list, so a kind left out of it can still be written but not read
// back.
constexpr HudKind kHudKinds[] = {
    HudKind::clockShowTime, HudKind::clockSetTime,       HudKind::clockVisible, HudKind::brainsMax,
    HudKind::brainsCount,   HudKind::brainsVisible,      HudKind::score,        HudKind::lives,
    HudKind::sound,         HudKind::targetPracticeDone, HudKind::soloGameOver};

// For the two kinds without a value, hud_to_script writes no argument and hud_from_script ignores
// one that is given.
bool hud_has_value(HudKind kind) {
    return kind != HudKind::targetPracticeDone && kind != HudKind::soloGameOver;
}

MessageText plain(std::string text) {
    return MessageText::plain(std::move(text));
}

// Reads arguments by position: a missing one is an empty plain text.
struct Args {
    // A reference, so the list must outlive this reader. `first` shifts the positions: with first
    // 2, arg(0) is the third entry, where a server message's kind arguments begin.
    const std::vector<MessageText>& list;
    std::size_t first = 0;
    MessageText arg(std::size_t i) const {
        return first + i < list.size() ? list[first + i] : MessageText{};
    }
    std::string text(std::size_t i) const { return script_arg_text(list, first + i); }
};

// Names must match in case here, unlike the message tags in build_message. Surplus arguments are
// ignored and text fields lose their tagged state; server_message_kind notices a loss by comparing
// the arguments afterwards.
std::optional<ScriptedMessageKind> named_kind(std::string_view name, const Args& a) {
    if (name == "MsgClientJoin") {
        return MsgClientJoin{a.arg(0),  a.text(1), a.text(2), a.text(3), a.text(4),
                             a.text(5), a.text(6), a.text(7), a.text(8)};
    }
    if (name == "MsgClientDrop") {
        return MsgClientDrop{a.arg(0), a.text(1)};
    }
    if (name == "MsgClientKilled") {
        return MsgClientKilled{a.arg(0), a.arg(1)};
    }
    if (name == "MsgClientScoreChanged") {
        return MsgClientScoreChanged{a.text(0), a.text(1), a.text(2)};
    }
    if (name == "MsgTeamScoreChanged") {
        return MsgTeamScoreChanged{a.text(0), a.text(1), a.text(2)};
    }
    if (name == "MsgAddTeam") {
        return MsgAddTeam{a.text(0), a.arg(1), a.text(2), a.text(3)};
    }
    if (name == "MsgLoadInfo") {
        return MsgLoadInfo{a.arg(0)};
    }
    if (name == "MsgLoadInfoDone") {
        return MsgLoadInfoDone{};
    }
    if (name == "MsgConnectionError") {
        return MsgConnectionError{a.arg(0)};
    }
    if (name == "MsgAdminForce") {
        return MsgAdminForce{a.arg(0)};
    }
    return std::nullopt;
}

// MsgOther gives back the tag it came with, tagged or not. The named kinds get a tagged name,
// which fits server_message_kind making them from tagged arguments alone.
MessageText kind_tag(const ScriptedMessageKind& kind) {
    if (const auto* other = std::get_if<MsgOther>(&kind)) {
        return other->tag;
    }
    return MessageText::tagged(scripted_kind_name(kind));
}

// A named sub-kind only when its own arguments give back the kind arguments;
// whatever it cannot hold travels as Other with every argument.
ScriptedMessageKind server_message_kind(const std::vector<MessageText>& args) {
    std::vector<MessageText> kind_args;
    // Arguments 0 and 1 are the kind's tag and the message text, so the kind's own start at 2.
    // With two or fewer the list stays empty.
    if (args.size() > 2) {
        kind_args.assign(args.begin() + 2, args.end());
    }
    trim_script_args(kind_args);
    const MessageText tag = args.empty() ? MessageText{} : args[0];
    // A plain text such as "MsgLoadInfoDone" stays MsgOther, since the named kind would be written
    // back with a tagged name.
    if (tag.is_tagged()) {
        if (auto kind = named_kind(tag.text, Args{args, 2})) {
            std::vector<MessageText> back = scripted_kind_args(*kind);
            trim_script_args(back);
            // A MsgClientDrop sent with a third argument "x" writes back two arguments against
            // three, so it falls through to MsgOther, which keeps all three.
            if (back == kind_args) {
                return std::move(*kind);
            }
        }
    }
    return MsgOther{tag, std::move(kind_args)};
}

std::vector<std::string> arg_texts(const std::vector<MessageText>& args, std::size_t first) {
    std::vector<std::string> texts;
    for (std::size_t i = first; i < args.size(); ++i) {
        texts.push_back(args[i].text);
    }
    return texts;
}

// Reads leniently: missing arguments become empty and surplus ones are mostly ignored. Strictness
// comes from script_to_message, so a result taken straight from here may have lost something.
std::optional<GameMessage> build_message(std::string_view tag,
                                         const std::vector<MessageText>& args) {
    const Args a{args};
    const auto is = [tag](std::string_view name) { return equals_ignore_ascii_case(tag, name); };
    if (is("ServerMessage")) {
        return ServerMessage{a.arg(1), server_message_kind(args)};
    }
    if (is("ChatMessage")) {
        std::vector<MessageText> rest;
        if (args.size() > 4) {
            rest.assign(args.begin() + 4, args.end());
        }
        trim_script_args(rest);
        return ChatMessage{a.text(0), a.arg(1), a.text(2), a.arg(3), std::move(rest)};
    }
    if (is("CenterPrint")) {
        // Tags match in any case, but this one spelling is remembered so that it can be written
        // back. "CENTERPRINT" would come back as "CenterPrint".
        return CenterPrint{a.arg(0), a.text(1), a.text(2), tag == "centerPrint"};
    }
    if (is("BottomPrint")) {
        return BottomPrint{a.arg(0), a.text(1), a.text(2), tag == "bottomPrint"};
    }
    if (is("ClearCenterPrint")) {
        return ClearCenterPrint{};
    }
    if (is("ClearBottomPrint")) {
        return ClearBottomPrint{};
    }
    if (is("SyncClock")) {
        return SyncClock{a.text(0), a.text(1), tag == "syncClock"};
    }
    if (is("MissionStart")) {
        return MissionStart{a.text(0)};
    }
    if (is("MissionEnd")) {
        return MissionEnd{a.text(0)};
    }
    if (is("MissionStartPhase1")) {
        return MissionStartPhase1{a.text(0), a.text(1), a.text(2)};
    }
    if (is("MissionStartPhase2")) {
        return MissionStartPhase2{a.text(0), a.text(1)};
    }
    if (is("MissionStartPhase3")) {
        return MissionStartPhase3{a.text(0), a.text(1)};
    }
    if (is("GameStart")) {
        return GameStart{};
    }
    if (is("GameEnd")) {
        return GameEnd{a.text(0)};
    }
    if (is("KRClient")) {
        auto command = hud_from_script(a.text(0), arg_texts(args, 1));
        if (!command) {
            return std::nullopt;
        }
        return KRClient{std::move(*command)};
    }
    if (is("VoteStatus")) {
        // Three states: "1" is yes, "0" is no, and anything else, a missing argument included, is
        // no vote yet. A "2" is then written back as an empty text, and script_to_message refuses
        // the message.
        const std::string own = a.text(5);
        std::optional<bool> own_vote;
        if (own == "1") {
            own_vote = true;
        } else if (own == "0") {
            own_vote = false;
        }
        // Missing counts read as 0 but are written back as "0", which trimming does not remove. A
        // VoteStatus therefore passes script_to_message only with its four numbers spelled out,
        // even when they are zero.
        return VoteStatus{a.text(0),
                          script_arg_u32(args, 1),
                          script_arg_u32(args, 2),
                          script_arg_u32(args, 3),
                          script_arg_u32(args, 4),
                          own_vote};
    }
    if (is("MapList")) {
        return MapList{map_entries_from_texts(arg_texts(args, 0))};
    }
    return std::nullopt;
}

// Rewrites "%1" to "%9" in one pass; `after` are the texts that follow the
// argument, already rewritten, and inserted texts are not scanned again.
std::string fill_placeholders(std::string_view text, const std::vector<std::string>& texts,
                              std::size_t self) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A lone "%" at the end and "%0" stay as they are. One digit is read, so "%12" is the
        // first argument followed by a 2.
        if (c == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
            const std::size_t k = static_cast<std::size_t>(text[i + 1] - '0');
            // Numbers count from the argument that holds the placeholder. With texts "%1 beat %2",
            // "Ace" and "Bob" and self 0, the result is "Ace beat Bob"; a "%3" there would point
            // past the end and vanish.
            if (self + k < texts.size()) {
                out += texts[self + k];
            }
            ++i;
            continue;
        }
        out += c;
    }
    return out;
}

}  // namespace

// A tagged argument counts as content even when its text is empty, so it stops the trimming.
bool is_empty_script_arg(const MessageText& arg) {
    return !arg.is_tagged() && arg.text.empty();
}

// Works from the back, because an empty argument in the middle holds the place of those after it:
// "a", "", "b", "" becomes "a", "", "b".
void trim_script_args(std::vector<MessageText>& args) {
    while (!args.empty() && is_empty_script_arg(args.back())) {
        args.pop_back();
    }
}

// Mirrors named_kind field by field. If the order changes on one side alone, server_message_kind
// finds a difference and such messages arrive as MsgOther.
std::vector<MessageText> scripted_kind_args(const ScriptedMessageKind& kind) {
    return std::visit(
        Overload{
            [](const MsgClientJoin& m) {
                return std::vector<MessageText>{m.name,
                                                plain(m.client_id),
                                                plain(m.team),
                                                plain(m.join_flag_a),
                                                plain(m.score),
                                                plain(m.score_total),
                                                plain(m.join_flag_b),
                                                plain(m.is_admin),
                                                plain(m.is_super_admin)};
            },
            [](const MsgClientDrop& m) {
                return std::vector<MessageText>{m.name, plain(m.client_id)};
            },
            [](const MsgClientKilled& m) {
                return std::vector<MessageText>{m.victim, m.killer};
            },
            [](const MsgClientScoreChanged& m) {
                return std::vector<MessageText>{plain(m.score), plain(m.score_total),
                                                plain(m.client_id)};
            },
            [](const MsgTeamScoreChanged& m) {
                return std::vector<MessageText>{plain(m.score), plain(m.score_total),
                                                plain(m.team)};
            },
            [](const MsgAddTeam& m) {
                return std::vector<MessageText>{plain(m.team), m.display_name, plain(m.score),
                                                plain(m.score_total)};
            },
            [](const MsgLoadInfo& m) { return std::vector<MessageText>{m.mission_name}; },
            [](const MsgLoadInfoDone&) { return std::vector<MessageText>{}; },
            [](const MsgConnectionError& m) { return std::vector<MessageText>{m.reason}; },
            [](const MsgAdminForce& m) { return std::vector<MessageText>{m.text}; },
            [](const MsgOther& m) { return m.args; },
        },
        kind);
}

const char* scripted_kind_name(const ScriptedMessageKind& kind) {
    const std::size_t index = kind.index();
    // The bound covers MsgOther, which lies past the table, and a valueless variant, whose index
    // is the largest size_t. Both give an empty name.
    return index < std::size(kKindNames) ? kKindNames[index] : "";
}

ScriptForm message_to_script(const GameMessage& message) {
    const auto print = [](const char* tag, const auto& m) {
        return ScriptForm{tag, {m.message, plain(m.time), plain(m.lines)}};
    };
    // Lengthens a list and never shortens it. The entries it adds are empty plain arguments, which
    // trim_script_args takes off again, so padding does not disturb the comparison in
    // script_to_message.
    const auto pad = [](ScriptForm form, std::size_t count) {
        if (form.args.size() < count) {
            form.args.resize(count);
        }
        return form;
    };
    return std::visit(
        Overload{
            [&](const ServerMessage& m) {
                ScriptForm form{"ServerMessage", {kind_tag(m.kind), m.message}};
                // The arguments come as a temporary vector that lives for the whole loop, so each
                // one can be moved out.
                for (MessageText& arg : scripted_kind_args(m.kind)) {
                    form.args.push_back(std::move(arg));
                }
                return pad(std::move(form), kServerMessageArgs);
            },
            [&](const ChatMessage& m) {
                ScriptForm form{"ChatMessage",
                                {plain(m.sender), m.voice, plain(m.pitch), m.message}};
                form.args.insert(form.args.end(), m.args.begin(), m.args.end());
                return pad(std::move(form), kChatMessageArgs);
            },
            [&](const CenterPrint& m) {
                return print(m.lower_case_tag ? "centerPrint" : "CenterPrint", m);
            },
            [&](const BottomPrint& m) {
                return print(m.lower_case_tag ? "bottomPrint" : "BottomPrint", m);
            },
            [](const ClearCenterPrint&) {
                return ScriptForm{"ClearCenterPrint", {}};
            },
            [](const ClearBottomPrint&) {
                return ScriptForm{"ClearBottomPrint", {}};
            },
            [](const SyncClock& m) {
                // The capitalised form writes the mode even when it is empty, the lower-case form
                // leaves an empty one out. After trimming both read back the same.
                if (!m.lower_case_tag) {
                    return ScriptForm{"SyncClock", {plain(m.time), plain(m.mode)}};
                }
                ScriptForm form{"syncClock", {plain(m.time)}};
                if (!m.mode.empty()) {
                    form.args.push_back(plain(m.mode));
                }
                return form;
            },
            [](const MissionStart& m) {
                return ScriptForm{"MissionStart", {plain(m.mission_counter)}};
            },
            [](const MissionEnd& m) {
                return ScriptForm{"MissionEnd", {plain(m.mission_counter)}};
            },
            [](const MissionStartPhase1& m) {
                return ScriptForm{
                    "MissionStartPhase1",
                    {plain(m.mission_counter), plain(m.mission_name), plain(m.music)}};
            },
            [](const MissionStartPhase2& m) {
                return ScriptForm{"MissionStartPhase2",
                                  {plain(m.mission_counter), plain(m.mission_name)}};
            },
            [](const MissionStartPhase3& m) {
                return ScriptForm{"MissionStartPhase3",
                                  {plain(m.mission_counter), plain(m.mission_name)}};
            },
            [](const GameStart&) {
                return ScriptForm{"GameStart", {}};
            },
            [](const GameEnd& m) {
                return ScriptForm{"GameEnd", {plain(m.statistics)}};
            },
            [](const KRClient& m) {
                HudScript hud = hud_to_script(m.command);
                ScriptForm form{"KRClient", {plain(hud.name)}};
                // A kind without a value adds nothing here, so its name is the sole argument.
                for (std::string& value : hud.values) {
                    form.args.push_back(plain(std::move(value)));
                }
                return form;
            },
            [](const VoteStatus& m) {
                const char* own = !m.own_vote ? "" : *m.own_vote ? "1" : "0";
                return ScriptForm{
                    "VoteStatus",
                    {plain(m.mission), plain(std::to_string(m.yes_votes)),
                     plain(std::to_string(m.no_votes)), plain(std::to_string(m.voters)),
                     plain(std::to_string(m.seconds_left)), plain(own)}};
            },
            [](const MapList& m) {
                ScriptForm form{"MapList", {}};
                for (const MapListEntry& entry : m.entries) {
                    form.args.push_back(plain(entry.mission));
                    form.args.push_back(plain(entry.title));
                }
                return form;
            },
        },
        message);
}

std::optional<GameMessage> script_to_message(std::string_view tag,
                                             const std::vector<MessageText>& args) {
    if (tag.empty()) {
        return std::nullopt;
    }
    std::optional<GameMessage> built = build_message(tag, args);
    if (!built) {
        return std::nullopt;
    }
    // The check by writing back: MissionStart with "3" and "x" keeps "3" alone, the lists differ,
    // and the message is refused. So is a VoteStatus with a count of "07", which comes back as
    // "7".
    std::vector<MessageText> back = message_to_script(*built).args;
    std::vector<MessageText> given = args;
    trim_script_args(back);
    trim_script_args(given);
    if (back != given) {
        return std::nullopt;
    }
    return built;
}

std::vector<std::string> message_to_script_call(const GameMessage& message) {
    std::vector<MessageText> args = message_to_script(message).args;
    // Trimmed first, so the padding added by message_to_script does not end up in the call.
    trim_script_args(args);
    args = script_args_from_texts(args);
    std::vector<std::string> texts = arg_texts(args, 0);
    // Runs from the last argument to the first, because placeholders point at later arguments and
    // those must be finished before they are inserted. With tagged "%1 wins", tagged "%1 team" and
    // plain "Blue", the second becomes "Blue team" and then the first "Blue team wins". An empty
    // list skips the loop.
    for (std::size_t i = args.size(); i-- > 0;) {
        // Plain arguments are not expanded, so a "%1" inside one stays as written.
        if (args[i].is_tagged() && !texts[i].empty()) {
            texts[i] = fill_placeholders(texts[i], texts, i);
        }
    }
    return texts;
}

HudScript hud_to_script(const HudCommand& command) {
    HudScript script{hud_kind_name(command.kind), {}};
    if (hud_has_value(command.kind)) {
        script.values.push_back(command.value);
    }
    return script;
}

// The name must match exactly, case included. A missing value leaves the command's value empty,
// and values after the first are dropped; in a KRClient message script_to_message then refuses the
// surplus.
std::optional<HudCommand> hud_from_script(std::string_view name,
                                          const std::vector<std::string>& values) {
    for (const HudKind kind : kHudKinds) {
        if (name == hud_kind_name(kind)) {
            HudCommand command{kind, {}};
            if (hud_has_value(kind) && !values.empty()) {
                command.value = values.front();
            }
            return command;
        }
    }
    return std::nullopt;
}

// Returns the text alone, without whether the argument was tagged; an index past the end gives an
// empty text.
std::string script_arg_text(const std::vector<MessageText>& args, std::size_t index) {
    return index < args.size() ? args[index].text : std::string();
}

// Gives 0 for whatever is not a whole number in range, so a caller cannot tell a bad argument from
// a real 0. "+7" gives 7, while "12a", "-1" and "4294967296" give 0.
std::uint32_t script_arg_u32(const std::vector<MessageText>& args, std::size_t index) {
    if (index >= args.size()) {
        return 0;
    }
    std::string_view text = args[index].text;
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    // from_chars takes no sign for an unsigned type, so "+-1" and "++1" fail.
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up: from_chars would stop at the "a" of "12a" and report success
    // with 12.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
        return 0;
    }
    return value;
}

ClientCommandScript client_command_to_script(const ClientCommand& command) {
    return std::visit(
        Overload{
            [](const MissionStartPhaseAck& c) {
                static constexpr const char* kNames[] = {
                    "MissionStartPhase1Ack", "MissionStartPhase2Ack", "MissionStartPhase3Ack"};
                // The coding only makes phases 1 to 3; a later one is named as the last.
                const std::size_t index = c.phase <= 1 ? 0 : c.phase >= 3 ? 2 : 1;
                return ClientCommandScript{kNames[index], {c.mission_counter}};
            },
            [](const SpawnPlayer&) {
                return ClientCommandScript{"SpawnPlayer", {}};
            },
            [](const MessageSent& c) {
                return ClientCommandScript{"messageSent", {c.text}};
            },
            [](const TeamMessageSent& c) {
                return ClientCommandScript{"teamMessageSent", {c.text}};
            },
            [](const ObjectCommand& c) {
                static constexpr const char* kNames[] = {"ToggleCamera",       "DropPlayerAtCamera",
                                                         "DropCameraAtPlayer", "SelectObject",
                                                         "CycleTank",          "TogglePlayerAI"};
                // The names stand in the order of the command kind's values. A value past the
                // table gives an empty name instead of a read out of bounds, and the arguments are
                // passed on regardless.
                const auto index = static_cast<std::size_t>(c.kind);
                return ClientCommandScript{index < std::size(kNames) ? kNames[index] : "", c.args};
            },
            [](const CallVote& c) {
                return ClientCommandScript{"callVote", {c.mission}};
            },
            [](const CastVote& c) {
                return ClientCommandScript{"castVote", {c.yes ? "1" : "0"}};
            },
            [](const MapListRequest&) {
                return ClientCommandScript{"mapList", {}};
            },
        },
        command);
}

// Gives pointers to the command's own strings, so a caller can rewrite them in place. They hold
// while the command lives and its argument list is not resized. Commands without a string of their
// own take the generic branch and give an empty list; CastVote is among them, although its script
// form has one argument. A new command type with text needs its own branch, as the generic one
// would accept it without an error.
std::vector<std::string*> client_command_args(ClientCommand& command) {
    return std::visit(
        Overload{
            [](MissionStartPhaseAck& c) { return std::vector<std::string*>{&c.mission_counter}; },
            [](MessageSent& c) { return std::vector<std::string*>{&c.text}; },
            [](TeamMessageSent& c) { return std::vector<std::string*>{&c.text}; },
            [](ObjectCommand& c) {
                std::vector<std::string*> texts;
                for (std::string& arg : c.args) {
                    texts.push_back(&arg);
                }
                return texts;
            },
            [](CallVote& c) { return std::vector<std::string*>{&c.mission}; },
            [](auto&) { return std::vector<std::string*>{}; },
        },
        command);
}

}  // namespace kr::gameplay
