/*
 * Checks how lists of texts become typed server messages, how script numbers are printed, when an
 * object counts as a player's tank, and who receives a broadcast. A list that does not fit a named
 * sub-kind ends up in MsgOther, losing nothing but trailing empty arguments. The broadcast test
 * reads the RecordingHost call log, so recipients and their order are compared as text.
 */
#include "gameplay/message_builders.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gameplay/broadcast.h"
#include "support/recording_host.h"

namespace kr::gameplay {
namespace {

using test::RecordingHost;

// P and T build the two sorts of text, and the sort matters as much as the characters: a sub-kind
// name is recognised when tagged, not when plain.
MessageText P(const char* text) {
    return MessageText::plain(text);
}
MessageText T(const char* text) {
    return MessageText::tagged(text);
}

// EXPECT_TRUE records a wrong alternative and goes on; std::get then throws
// std::bad_variant_access, which ends the test.
ServerMessage server(const GameMessage& message) {
    EXPECT_TRUE(std::holds_alternative<ServerMessage>(message));
    return std::get<ServerMessage>(message);
}

TEST(ServerMessageBuilder, EmptyListGivesEmptyPlainOther) {
    EXPECT_EQ(server(build_server_message({})), (ServerMessage{P(""), MsgOther{P(""), {}}}));
}

TEST(ServerMessageBuilder, LongListKeepsEveryArgumentButTrailingEmptyOnes) {
    // The sub-kind name comes first in the list and the message second, the reverse of their order
    // in ServerMessage.
    std::vector<MessageText> args{T("MsgVote"), T("msg")};
    std::vector<MessageText> kind_args;
    for (int i = 0; i < 18; ++i) {
        kind_args.push_back(P(std::to_string(i).c_str()));
    }
    args.insert(args.end(), kind_args.begin(), kind_args.end());
    EXPECT_EQ(server(build_server_message(args)),
              (ServerMessage{T("msg"), MsgOther{T("MsgVote"), kind_args}}));

    // The last argument, "17", becomes empty and vanishes, which leaves the seventeen from "0" to
    // "16".
    args.back() = P("");
    kind_args.pop_back();
    EXPECT_EQ(server(build_server_message(args)),
              (ServerMessage{T("msg"), MsgOther{T("MsgVote"), kind_args}}));
}

TEST(ServerMessageBuilder, NamedSubKindOnlyWhenTheArgumentsFitIt) {
    struct Case {
        const char* name;
        std::vector<MessageText> args;
        ScriptedMessageKind kind;
    };
    // The named sub-kind needs a tagged name in the exact case, no surplus arguments, and plain
    // text in the id field. In the cases that miss one of these, MsgOther keeps each text as it
    // was, plain or tagged.
    const std::vector<Case> cases = {
        {"fits",
         {T("MsgClientDrop"), T("m"), T("Bob"), P("2001")},
         MsgClientDrop{T("Bob"), "2001"}},
        {"plain tag",
         {P("MsgClientDrop"), T("m"), T("Bob"), P("2001")},
         MsgOther{P("MsgClientDrop"), {T("Bob"), P("2001")}}},
        {"other case",
         {T("msgclientdrop"), T("m"), T("Bob"), P("2001")},
         MsgOther{T("msgclientdrop"), {T("Bob"), P("2001")}}},
        {"surplus argument",
         {T("MsgClientDrop"), T("m"), T("Bob"), P("2001"), P("x")},
         MsgOther{T("MsgClientDrop"), {T("Bob"), P("2001"), P("x")}}},
        // An id field holds plain text only.
        {"tagged id",
         {T("MsgClientDrop"), T("m"), T("Bob"), T("2001")},
         MsgOther{T("MsgClientDrop"), {T("Bob"), T("2001")}}},
        {"done with an argument",
         {T("MsgLoadInfoDone"), T("m"), P("x")},
         MsgOther{T("MsgLoadInfoDone"), {P("x")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(server(build_server_message(c.args)), (ServerMessage{T("m"), c.kind}));
    }
}

TEST(ServerMessageBuilder, ScriptedMessageComesBackInCanonicalForm) {
    const MessageText message = T("%1 joined");
    const std::vector<ScriptedMessageKind> same = {
        MsgLoadInfoDone{},
        MsgClientDrop{T("Bob"), ""},
        MsgClientJoin{T("Bob"), "2001", "0", "0", "0", "0", "1", "0", "0"},
        MsgAddTeam{"0", T("Blue Team"), "0", "0"},
        MsgOther{T("MsgVote"), {}},
    };
    for (const ScriptedMessageKind& kind : same) {
        SCOPED_TRACE(scripted_kind_name(kind));
        EXPECT_EQ(server(build_scripted_message(kind, message)), (ServerMessage{message, kind}));
    }
    // An Other that spells a named sub-kind is that sub-kind.
    EXPECT_EQ(server(build_scripted_message(MsgOther{T("MsgLoadInfo"), {T("Lake")}}, message)),
              (ServerMessage{message, MsgLoadInfo{T("Lake")}}));
    // Only the empty texts at the end go; the name and "a" stay.
    EXPECT_EQ(server(build_scripted_message(MsgOther{P("X"), {P("a"), P(""), P("")}}, message)),
              (ServerMessage{message, MsgOther{P("X"), {P("a")}}}));
}

TEST(ScriptValue, WholeNumbersInFullAndFractionsWithThreeDecimals) {
    struct Case {
        double value;
        const char* text;
    };
    // Fractions are rounded to three places and lose trailing zeros: 2.0004 would be 2.000 and
    // prints as "2". A tiny negative gives "0" without a sign. 1e20 is past the 64-bit integer
    // range and is still written in full, while infinity and NaN give "0".
    const Case kCases[] = {
        {7.0, "7"},
        {-3.0, "-3"},
        {1e20, "100000000000000000000"},
        {0.25, "0.25"},
        {2.0004, "2"},
        {1.23456, "1.235"},
        {-0.0001, "0"},
        {std::numeric_limits<double>::infinity(), "0"},
        {std::nan(""), "0"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(format_script_value(c.value), c.text);
    }
}

TEST(PlayerTankObject, NeedsATrackedExistingPlayerTankOfAPresentPlayer) {
    ServerState state = new_server_state();
    RecordingHost host;
    const PlayerId bob = add_match_player(state, host, ConnectionKind::remote_client);
    // Objects 5, 6 and 7 exist, while 5, 6 and 8 have owner records: 7 lacks an owner record and 8
    // lacks an object.
    host.objects = {5, 6, 7};
    state.object_owners[5] = ObjectOwner{kOwnerPlayer, bob};
    state.object_owners[6] = ObjectOwner{kOwnerNone, 0};
    state.object_owners[8] = ObjectOwner{kOwnerPlayer, bob};
    host.calls.clear();

    EXPECT_TRUE(is_player_tank_object(state, host, 5));
    EXPECT_FALSE(is_player_tank_object(state, host, 6));
    EXPECT_FALSE(is_player_tank_object(state, host, 8));  // gone from the world
    EXPECT_FALSE(is_player_tank_object(state, host, 7));  // not tracked: host not asked
    // Objects 5, 6 and 8 were asked about; 6 costs a call although no player owns it.
    EXPECT_EQ(host.calls_to("object_exists").size(), 3u);

    // The object and its owner record remain, so the missing player alone turns the answer to
    // false.
    state.players.erase(bob);
    EXPECT_FALSE(is_player_tank_object(state, host, 5));
}

TEST(Broadcast, SendsOneBuiltMessageToEachClientInListOrder) {
    ServerState state = new_server_state();
    RecordingHost host;
    // 2001 is listed twice: a broadcast sends to it twice, and excluding it skips both places.
    state.client_ids = {2001, 2002, 2001, 2003};
    broadcast_message_except(state, host, 2001, MsgLoadInfoDone{}, T("done"));
    broadcast_message(state, host, MsgLoadInfoDone{}, T("done"));
    send_goal_message(state, host, T("Goal!"), "4", "2");
    center_print_to_player(host, std::nullopt, T("x"), "3", "1");
    center_print_to_player(host, 2003, T("x"), "3", "5");

    const auto sent = host.calls_to("send_to_player");
    // Two sends without 2001, four from the full broadcast, four from the goal message, none for
    // the empty recipient and one for 2003 make 11. The full broadcast therefore starts at index 2
    // and the goal message at 6.
    ASSERT_EQ(sent.size(), 11u);
    const std::string done = RecordingHost::describe(ServerMessage{T("done"), MsgLoadInfoDone{}});
    EXPECT_EQ(sent[0], "send_to_player 1 2002 " + done);
    EXPECT_EQ(sent[1], "send_to_player 1 2003 " + done);
    EXPECT_EQ(sent[2], "send_to_player 1 2001 " + done);
    EXPECT_EQ(sent[4], "send_to_player 1 2001 " + done);
    EXPECT_EQ(sent[6], "send_to_player 1 2001 " +
                           RecordingHost::describe(BottomPrint{T("Goal!"), "4", "2", true}));
    // A line count beyond 3 goes as 1.
    EXPECT_EQ(sent[10], "send_to_player 1 2003 " +
                            RecordingHost::describe(CenterPrint{T("x"), "3", "1", false}));
}

}  // namespace
}  // namespace kr::gameplay
