#include "gameplay/message_builders.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <string_view>
#include <utility>

#include "gameplay/host_hooks.h"
#include "gameplay/script_text.h"
#include "platform/overload.h"
#include "platform/panic.h"

namespace kr::gameplay {

namespace {

constexpr std::size_t kServerMessageArgs = 15;

MessageText plain(const std::string& text) {
    return MessageText::plain(text);
}

bool is_empty_arg(const MessageText& arg) {
    return !arg.is_tagged() && arg.text.empty();
}

void trim_args(std::vector<MessageText>& args) {
    while (!args.empty() && is_empty_arg(args.back())) {
        args.pop_back();
    }
}

// Reads the kind arguments by position: a missing one is an empty plain text.
struct KindArgs {
    const std::vector<MessageText>& args;
    MessageText arg(std::size_t i) const { return i < args.size() ? args[i] : MessageText{}; }
    std::string text(std::size_t i) const { return i < args.size() ? args[i].text : std::string(); }
};

std::optional<ScriptedMessageKind> named_kind(std::string_view name, const KindArgs& a) {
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

}  // namespace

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
    static constexpr const char* kNames[] = {
        "MsgClientJoin",       "MsgClientDrop", "MsgClientKilled", "MsgClientScoreChanged",
        "MsgTeamScoreChanged", "MsgAddTeam",    "MsgLoadInfo",     "MsgLoadInfoDone",
        "MsgConnectionError",  "MsgAdminForce"};
    const std::size_t index = kind.index();
    return index < std::size(kNames) ? kNames[index] : "";
}

GameMessage build_server_message(std::vector<MessageText> args) {
    if (args.size() < kServerMessageArgs) {
        args.resize(kServerMessageArgs);
    }
    MessageText tag = std::move(args[0]);
    MessageText message = std::move(args[1]);
    std::vector<MessageText> kind_args(std::make_move_iterator(args.begin() + 2),
                                       std::make_move_iterator(args.end()));
    trim_args(kind_args);

    if (tag.is_tagged()) {
        if (auto kind = named_kind(tag.text, KindArgs{kind_args})) {
            std::vector<MessageText> back = scripted_kind_args(*kind);
            trim_args(back);
            if (back == kind_args) {
                return ServerMessage{std::move(message), std::move(*kind)};
            }
        }
    }
    return ServerMessage{std::move(message), MsgOther{std::move(tag), std::move(kind_args)}};
}

GameMessage build_scripted_message(const ScriptedMessageKind& kind, const MessageText& message) {
    std::vector<MessageText> args;
    if (const auto* other = std::get_if<MsgOther>(&kind)) {
        args.push_back(other->tag);
    } else {
        args.push_back(MessageText::tagged(scripted_kind_name(kind)));
    }
    args.push_back(message);
    for (MessageText& arg : scripted_kind_args(kind)) {
        args.push_back(std::move(arg));
    }
    GameMessage built = build_server_message(std::move(args));
    if (!std::holds_alternative<ServerMessage>(built)) {
        platform::panic("a server message");
    }
    return built;
}

std::string format_script_value(double value) {
    if (std::isfinite(value) && value == std::trunc(value)) {
        // The largest double has 309 digits.
        char buffer[400];
        const double whole = value == 0.0 ? 0.0 : value;
        const auto end =
            std::to_chars(buffer, buffer + sizeof buffer, whole, std::chars_format::fixed, 0);
        if (end.ec != std::errc()) {
            platform::panic("format_script_value: conversion buffer too small");
        }
        return std::string(buffer, end.ptr);
    }
    return format_script_number(value);
}

bool is_player_tank_object(const ServerState& state, HostHooks& host, ObjectId object) {
    const auto owner = state.object_owners.find(object);
    if (owner == state.object_owners.end()) {
        return false;
    }
    if (!host.object_exists(object)) {
        return false;
    }
    return owner->second.kind == kOwnerPlayer && state.players.contains(owner->second.player);
}

}  // namespace kr::gameplay
