/*
 * Builds canonical server messages by passing them through their script argument form, and answers
 * two small questions for the rules: how a number is written as an argument and whether an object
 * is a player's tank. build_scripted_message flattens typed fields and hands them to
 * build_server_message, so both routes end in the same conversion.
 */
#include "gameplay/message_builders.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <optional>
#include <utility>

#include "gameplay/host_hooks.h"
#include "gameplay/script_forms.h"
#include "gameplay/script_text.h"
#include "platform/panic.h"

namespace kr::gameplay {

namespace {}  // namespace

GameMessage build_server_message(std::vector<MessageText> args) {
    // Pads a short list to the full argument count; a longer one is passed on uncut.
    if (args.size() < kServerMessageArgs) {
        args.resize(kServerMessageArgs);
    }
    std::optional<GameMessage> built = script_to_message("ServerMessage", args);
    // A ServerMessage form is never refused: what a named sub-kind cannot hold
    // travels as Other.
    if (!built || !std::holds_alternative<ServerMessage>(*built)) {
        platform::panic("a server message");
    }
    return std::move(*built);
}

GameMessage build_scripted_message(const ScriptedMessageKind& kind, const MessageText& message) {
    // The sub-kind's tag text, the message, then the sub-kind's arguments.
    return build_server_message(message_to_script(ServerMessage{message, kind}).args);
}

std::string format_script_value(double value) {
    if (std::isfinite(value) && value == std::trunc(value)) {
        // The largest double has 309 digits.
        char buffer[400];
        // Negative zero equals 0.0 and is replaced by plain zero here, since to_chars would write
        // it as "-0".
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
    // An existing object still gives false when its owner is not a player or that player's record
    // is gone.
    return owner->second.kind == kOwnerPlayer && state.players.contains(owner->second.player);
}

}  // namespace kr::gameplay
