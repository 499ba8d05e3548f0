/*
 * Checks the conversion between typed messages and their script form, a tag with a list of plain
 * or tagged texts, and the related forms for calls, HUD commands and client commands.
 * message_to_script and script_to_message are tested as a pair, first on fixed rows and then on
 * random input, so a change to one has to be matched in the other. message_to_script_call is
 * tested one way only, because it fills in placeholders and drops trailing empty arguments. Most
 * tests walk a table of cases, with SCOPED_TRACE naming the row that failed.
 */
#include "gameplay/script_forms.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/splitmix.h"

namespace kr::gameplay {
namespace {

// P and T differ only in the mode of the text they build, and that mode can decide a result:
// P("Bob") is accepted as a chat sender below, while T("Bob") is refused.
MessageText P(const char* text) {
    return MessageText::plain(text);
}
MessageText T(const char* text) {
    return MessageText::tagged(text);
}

// Fills up with default-constructed texts, which stand for the empty arguments at the end of a
// form. A count below args.size() would cut arguments off instead.
std::vector<MessageText> padded(std::vector<MessageText> args, std::size_t count) {
    args.resize(count);
    return args;
}

// One message of each variant (and of each tag spelling) with its script form.
TEST(MessageScript, EachVariantHasItsTagAndArguments) {
    struct Case {
        GameMessage message;
        ScriptForm form;
    };
    // ServerMessage forms are filled to 15 arguments and ChatMessage forms to 14; the others carry
    // just their own. The bool in the print and clock messages picks the spelling of the tag, and
    // for the clock also the length: with an empty second value, "SyncClock" keeps the empty
    // argument and "syncClock" leaves it out. In VoteStatus an absent last field is written as "",
    // which keeps it distinct from false, written as "0".
    const std::vector<Case> cases = {
        {ServerMessage{T("%1 left"), MsgClientDrop{T("Bob"), "2001"}},
         {"ServerMessage", padded({T("MsgClientDrop"), T("%1 left"), T("Bob"), P("2001")}, 15)}},
        {ServerMessage{P("m"), MsgOther{P("X"), {P("a")}}},
         {"ServerMessage", padded({P("X"), P("m"), P("a")}, 15)}},
        {ChatMessage{"Bob", T("v"), "1", T("%1 hi"), {P("a"), T("b")}},
         {"ChatMessage", padded({P("Bob"), T("v"), P("1"), T("%1 hi"), P("a"), T("b")}, 14)}},
        {CenterPrint{T("c"), "3", "1", false}, {"CenterPrint", {T("c"), P("3"), P("1")}}},
        {CenterPrint{T("c"), "3", "1", true}, {"centerPrint", {T("c"), P("3"), P("1")}}},
        {BottomPrint{P("b"), "", "2", false}, {"BottomPrint", {P("b"), P(""), P("2")}}},
        {BottomPrint{P("b"), "", "2", true}, {"bottomPrint", {P("b"), P(""), P("2")}}},
        {ClearCenterPrint{}, {"ClearCenterPrint", {}}},
        {ClearBottomPrint{}, {"ClearBottomPrint", {}}},
        {SyncClock{"90", "", false}, {"SyncClock", {P("90"), P("")}}},
        {SyncClock{"90", "", true}, {"syncClock", {P("90")}}},
        {SyncClock{"90", "1", true}, {"syncClock", {P("90"), P("1")}}},
        {MissionStart{"4"}, {"MissionStart", {P("4")}}},
        {MissionEnd{"4"}, {"MissionEnd", {P("4")}}},
        {MissionStartPhase1{"4", "Lake", "m.ogg"},
         {"MissionStartPhase1", {P("4"), P("Lake"), P("m.ogg")}}},
        {MissionStartPhase2{"4", "Lake"}, {"MissionStartPhase2", {P("4"), P("Lake")}}},
        {MissionStartPhase3{"4", "Lake"}, {"MissionStartPhase3", {P("4"), P("Lake")}}},
        {GameStart{}, {"GameStart", {}}},
        {GameEnd{"s"}, {"GameEnd", {P("s")}}},
        {KRClient{{HudKind::score, "12"}}, {"KRClient", {P("score"), P("12")}}},
        {KRClient{{HudKind::soloGameOver, ""}}, {"KRClient", {P("soloGameOver")}}},
        {VoteStatus{"Lake", 2, 1, 5, 30, true},
         {"VoteStatus", {P("Lake"), P("2"), P("1"), P("5"), P("30"), P("1")}}},
        {VoteStatus{"Lake", 0, 4294967295u, 0, 0, false},
         {"VoteStatus", {P("Lake"), P("0"), P("4294967295"), P("0"), P("0"), P("0")}}},
        {VoteStatus{}, {"VoteStatus", {P(""), P("0"), P("0"), P("0"), P("0"), P("")}}},
        {MapList{{{"a", "A"}, {"b", ""}}}, {"MapList", {P("a"), P("A"), P("b"), P("")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form.tag);
        EXPECT_EQ(message_to_script(c.message), c.form);
        // Every form a message gives is read back as that same message.
        EXPECT_EQ(script_to_message(c.form.tag, c.form.args), c.message);
    }
}

TEST(MessageScript, LongOpenListsStayWhole) {
    std::vector<MessageText> chat_args(12, P("x"));
    const ChatMessage chat{"Bob", P(""), "", P("m"), chat_args};
    // Four fixed arguments plus 12 open ones make 16, more than the usual 14, so the padding is a
    // minimum and not a limit.
    EXPECT_EQ(message_to_script(chat).args.size(), 16u);
    std::vector<MessageText> kind_args(14, P("y"));
    const ServerMessage server{P("m"), MsgOther{T("MsgVote"), kind_args}};
    // The kind name and the message text come before the 14 open arguments, again giving 16, one
    // more than the usual 15.
    EXPECT_EQ(message_to_script(server).args.size(), 16u);
    EXPECT_EQ(script_to_message("ServerMessage", message_to_script(server).args),
              GameMessage{server});
}

TEST(MessageScript, ReadsOnlyFormsItGivesBack) {
    struct Case {
        const char* name;
        const char* tag;
        std::vector<MessageText> args;
        // nullopt means that the form must be refused.
        std::optional<GameMessage> message;
    };
    // A form is accepted only if it can be given back unchanged apart from trailing plain empties
    // and the case of the tag. That is why "02" and "+1" are refused as vote numbers: they would
    // come back as "2" and "1". Tags match in any case, but only the exact spellings
    // "centerPrint", "bottomPrint" and "syncClock" set the flag, so "CENTERPRINT" reads as false.
    // An odd map list is completed with an empty text, which counts as a trailing empty and so
    // still matches its input.
    const std::vector<Case> cases = {
        {"empty tag", "", {}, std::nullopt},
        {"unknown tag", "Nope", {}, std::nullopt},
        {"blank around tag", " GameStart", {}, std::nullopt},
        {"any case", "clearcenterprint", {}, ClearCenterPrint{}},
        {"surplus argument", "ClearCenterPrint", {P("x")}, std::nullopt},
        {"trailing empty", "ClearCenterPrint", {P("")}, ClearCenterPrint{}},
        {"tagged where empty", "ClearCenterPrint", {T("")}, std::nullopt},
        {"capitals", "CENTERPRINT", {T("m"), P("3"), P("1")}, CenterPrint{T("m"), "3", "1", false}},
        {"lower tag", "centerPrint", {T("m"), P("3"), P("1")}, CenterPrint{T("m"), "3", "1", true}},
        {"lower bottom", "bottomPrint", {P("m")}, BottomPrint{P("m"), "", "", true}},
        {"only a message", "CenterPrint", {P("m")}, CenterPrint{P("m"), "", "", false}},
        {"tagged time", "CenterPrint", {P("m"), T("3")}, std::nullopt},
        {"lower sync", "syncClock", {P("9")}, SyncClock{"9", "", true}},
        {"sync any case", "SYNCCLOCK", {P("9"), P("1")}, SyncClock{"9", "1", false}},
        {"vote",
         "VoteStatus",
         {P("Lake"), P("2"), P("1"), P("5"), P("30"), P("0")},
         VoteStatus{"Lake", 2, 1, 5, 30, false}},
        {"vote leading zero",
         "VoteStatus",
         {P("Lake"), P("02"), P("1"), P("5"), P("30"), P("0")},
         std::nullopt},
        {"vote plus",
         "VoteStatus",
         {P("Lake"), P("2"), P("+1"), P("5"), P("30"), P("0")},
         std::nullopt},
        {"vote last two missing", "VoteStatus", {P("Lake"), P("2"), P("1"), P("5")}, std::nullopt},
        {"vote without own",
         "VoteStatus",
         {P("Lake"), P("2"), P("1"), P("5"), P("30")},
         VoteStatus{"Lake", 2, 1, 5, 30, std::nullopt}},
        {"vote other own",
         "VoteStatus",
         {P("Lake"), P("2"), P("1"), P("5"), P("30"), P("yes")},
         std::nullopt},
        {"hud", "KRClient", {P("score"), P("7")}, KRClient{{HudKind::score, "7"}}},
        {"hud tag any case", "krclient", {P("lives"), P("2")}, KRClient{{HudKind::lives, "2"}}},
        {"hud name case", "KRClient", {P("Score"), P("7")}, std::nullopt},
        {"hud value for none", "KRClient", {P("soloGameOver"), P("1")}, std::nullopt},
        {"hud second value", "KRClient", {P("score"), P("7"), P("8")}, std::nullopt},
        {"hud no name", "KRClient", {}, std::nullopt},
        {"map list odd", "MapList", {P("a"), P("A"), P("b")}, MapList{{{"a", "A"}, {"b", ""}}}},
        {"chat open list", "ChatMessage",
         padded({P("Bob"), T("v"), P("1"), T("m"), P("a"), P("b")}, 20),
         ChatMessage{"Bob", T("v"), "1", T("m"), {P("a"), P("b")}}},
        {"chat tagged sender", "ChatMessage", {T("Bob")}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(script_to_message(c.tag, c.args), c.message);
    }
}

TEST(MessageScript, ServerMessageSubKindOrOtherNeverRefused) {
    struct Case {
        const char* name;
        std::vector<MessageText> args;
        // Not optional, unlike in the table above: whatever the arguments are, a ServerMessage is
        // read as something.
        ServerMessage message;
    };
    // A typed sub-kind needs a tagged name in its exact case and no more arguments than it has
    // fields. MsgClientDrop has two, so a third argument turns the whole message into MsgOther,
    // which keeps the name with its mode and all the arguments. MsgClientJoin takes nine, the name
    // and eight plain texts.
    const std::vector<Case> cases = {
        {"drop",
         {T("MsgClientDrop"), T("m"), T("Bob"), P("7")},
         ServerMessage{T("m"), MsgClientDrop{T("Bob"), "7"}}},
        {"plain name",
         {P("MsgClientDrop"), T("m"), T("Bob"), P("7")},
         ServerMessage{T("m"), MsgOther{P("MsgClientDrop"), {T("Bob"), P("7")}}}},
        {"other case",
         {T("msgClientDrop"), T("m"), T("Bob"), P("7")},
         ServerMessage{T("m"), MsgOther{T("msgClientDrop"), {T("Bob"), P("7")}}}},
        {"third kind argument",
         {T("MsgClientDrop"), T("m"), T("Bob"), P("7"), P("x")},
         ServerMessage{T("m"), MsgOther{T("MsgClientDrop"), {T("Bob"), P("7"), P("x")}}}},
        {"done with argument",
         {T("MsgLoadInfoDone"), P(""), P("x")},
         ServerMessage{P(""), MsgOther{T("MsgLoadInfoDone"), {P("x")}}}},
        {"no arguments", {}, ServerMessage{P(""), MsgOther{P(""), {}}}},
        {"join",
         {T("MsgClientJoin"), T("m"), T("Bob"), P("1"), P("2"), P("3"), P("4"), P("5"), P("6"),
          P("7"), P("8")},
         ServerMessage{T("m"), MsgClientJoin{T("Bob"), "1", "2", "3", "4", "5", "6", "7", "8"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(script_to_message("ServerMessage", c.args), GameMessage{c.message});
        // The outer tag ignores case even though the sub-kind name inside the arguments does not.
        EXPECT_EQ(script_to_message("servermessage", c.args), GameMessage{c.message});
    }
}

// Random forms under every tag: what is accepted gives back its arguments,
// and its own form reads back as the same message.
TEST(MessageScript, AcceptedFormsAreExactInverses) {
    // Both spellings of the flagged tags are listed, along with two in a case that no message is
    // written with, so case-insensitive matching is covered too.
    static const char* const kTags[] = {"ServerMessage",
                                        "ChatMessage",
                                        "CenterPrint",
                                        "centerPrint",
                                        "BottomPrint",
                                        "bottomPrint",
                                        "ClearCenterPrint",
                                        "ClearBottomPrint",
                                        "SyncClock",
                                        "syncClock",
                                        "MissionStart",
                                        "MissionEnd",
                                        "MissionStartPhase1",
                                        "MissionStartPhase2",
                                        "MissionStartPhase3",
                                        "GameStart",
                                        "GameEnd",
                                        "KRClient",
                                        "VoteStatus",
                                        "MapList",
                                        "SERVERMESSAGE",
                                        "votestatus"};
    // The texts are chosen to reach both outcomes: "0" and "1" are valid numbers, "07" has a
    // leading zero, and the HUD and sub-kind names lead into the typed branches.
    static const char* const kTexts[] = {"",
                                         "0",
                                         "1",
                                         "07",
                                         "score",
                                         "soloGameOver",
                                         "MsgClientDrop",
                                         "MsgLoadInfo",
                                         "MsgLoadInfoDone",
                                         "%1",
                                         "a"};
    // The fixed seed gives the same sequence in every run, so a failure can be reproduced.
    platform::SplitMix64 rng{7};
    int accepted = 0;
    for (int round = 0; round < 20000; ++round) {
        const char* tag = kTags[rng.next() % std::size(kTags)];
        // Zero to seven arguments are drawn, enough to fill the six of VoteStatus and to go one
        // past them.
        std::vector<MessageText> args(rng.next() % 8);
        for (MessageText& arg : args) {
            arg.text = kTexts[rng.next() % std::size(kTexts)];
            // About one text in four is tagged. More would make most forms fail, since many
            // positions accept plain texts only.
            if (rng.next() % 4 == 0) {
                arg.mode = MessageText::Mode::Tagged;
            }
        }
        const std::optional<GameMessage> message = script_to_message(tag, args);
        if (!message) {
            continue;
        }
        ++accepted;
        const ScriptForm form = message_to_script(*message);
        std::vector<MessageText> back = form.args;
        std::vector<MessageText> given = args;
        // Both sides are trimmed because padding makes the written form longer than the input, and
        // the input may itself end in empties. The tag is left out of the comparison, since
        // "votestatus" comes back in its normal spelling.
        trim_script_args(back);
        trim_script_args(given);
        ASSERT_EQ(back, given) << tag;
        ASSERT_EQ(script_to_message(form.tag, form.args), message) << tag;
    }
    // Refused forms are skipped without a check, so a reader that refused everything would pass
    // the loop. This floor makes sure that enough of the 20000 rounds reached the assertions.
    EXPECT_GT(accepted, 2000);
}

TEST(MessageScriptCall, FillsPlaceholdersOfTaggedTextsFromTheArgumentsAfter) {
    // %1 and %2 become "a" and "b"; %3 is an empty argument and %9 lies past the end, so both
    // vanish. A percent sign not followed by a digit from 1 to 9 stays, which keeps "100% sure"
    // and "%0" and turns "%%1" into "%a". The two empty arguments at the end are then dropped from
    // the call.
    const ServerMessage server{T("%1 and %2, %3%9 100% sure, %%1 %0"),
                               MsgOther{T("MsgVote"), {P("a"), P("b"), P(""), P("")}}};
    EXPECT_EQ(message_to_script_call(server),
              (std::vector<std::string>{"MsgVote", "a and b,  100% sure, %a %0", "a", "b"}));

    // Later arguments are rewritten first and their result is inserted as is.
    const ChatMessage chat{"Bob", P(""), "", T("<%1>"), {T("[%1]"), T("%1"), P("z\x01")}};
    // Working from the end, the plain text loses its marker byte and becomes "z", "%1" takes that
    // "z", "[%1]" becomes "[z]", and "<%1>" becomes "<[z]>". Numbering starts anew after each
    // tagged text, so %1 means the argument right behind it.
    EXPECT_EQ(message_to_script_call(chat),
              (std::vector<std::string>{"Bob", "", "", "<[z]>", "[z]", "z", "z"}));

    // A percent sign as the last character has no digit to read and must stay.
    const CenterPrint tail{T("50%"), "3", ""};
    EXPECT_EQ(message_to_script_call(tail), (std::vector<std::string>{"50%", "3"}));
}

TEST(MessageScriptCall, DropsMarkerBytesFromPlainTextsOnly) {
    // The literal is split because a hex escape takes in as many hex digits as follow, and "b" is
    // one: "\x01b" would be a single escape.
    const CenterPrint print{P("a\x01"
                              "b"),
                            "\x01", "c"};
    // The second argument is empty once its marker is gone, but it stays because "c" follows; only
    // empties at the end are dropped.
    EXPECT_EQ(message_to_script_call(print), (std::vector<std::string>{"ab", "", "c"}));
    const CenterPrint tagged{T("a\x01"
                               "b"),
                             "", ""};
    EXPECT_EQ(message_to_script_call(tagged), (std::vector<std::string>{"a\x01"
                                                                        "b"}));
}

TEST(HudScript, NamesAndValuesBothWays) {
    // Relies on the HudKind values running from 0 to 10 with the two kinds that take no value
    // last. A new or reordered kind means changing both bounds here.
    for (int k = 0; k <= 10; ++k) {
        const HudKind kind = static_cast<HudKind>(k);
        const bool has_value = k < 9;
        const HudCommand command{kind, has_value ? "5" : ""};
        const HudScript script = hud_to_script(command);
        SCOPED_TRACE(script.name);
        EXPECT_STREQ(script.name, hud_kind_name(kind));
        EXPECT_EQ(script.values,
                  has_value ? std::vector<std::string>{"5"} : std::vector<std::string>{});
        // Extra values are ignored: a kind with a value takes "5", and one without takes neither.
        // script_to_message is stricter and refuses a KRClient form with a surplus value.
        EXPECT_EQ(hud_from_script(script.name, {"5", "6"}), command);
    }
    EXPECT_EQ(hud_from_script("lives", {}), (HudCommand{HudKind::lives, ""}));
    // HUD names are matched in their exact case.
    EXPECT_EQ(hud_from_script("LIVES", {"1"}), std::nullopt);
    EXPECT_EQ(hud_from_script("", {}), std::nullopt);
}

TEST(ScriptArg, U32TakesPlusAndDigitsUpTo32Bits) {
    struct Case {
        const char* text;
        std::uint32_t value;
    };
    // Text that is not a valid number reads as 0, just as "0" does, so the caller cannot tell them
    // apart. 4294967296 is one above the 32-bit range and also gives 0; it does not wrap.
    const Case kCases[] = {
        {"0", 0},          {"42", 42}, {"+42", 42}, {"007", 7}, {"4294967295", 4294967295u},
        {"4294967296", 0}, {"", 0},    {"+", 0},    {"-1", 0},  {" 1", 0},
        {"1 ", 0},         {"+-1", 0}, {"++1", 0},  {"1x", 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        // The "-" at index 0 would read as 0, so the rows with other values also show that the
        // index is honoured. A tagged text is read like a plain one.
        EXPECT_EQ(script_arg_u32({P("-"), T(c.text)}, 1), c.value);
    }
    // An index past the end is allowed and gives 0 or an empty text.
    EXPECT_EQ(script_arg_u32({}, 0), 0u);
    EXPECT_EQ(script_arg_text({T("t")}, 0), "t");
    EXPECT_EQ(script_arg_text({T("t")}, 1), "");
}

TEST(ClientCommandScript, NamesArgumentsAndCarriedTexts) {
    struct Case {
        ClientCommand command;
        const char* name;
        std::vector<std::string> args;
        // How many texts the command itself stores, which can be fewer than its script arguments:
        // castVote has the argument "1" or "0", but it is made from a bool, so nothing is carried.
        std::size_t carried;
    };
    // The phase number of an acknowledgement goes into the command name, not into the arguments.
    // An empty chat text still counts as one argument.
    const std::vector<Case> cases = {
        {MissionStartPhaseAck{1, "4"}, "MissionStartPhase1Ack", {"4"}, 1},
        {MissionStartPhaseAck{2, "4"}, "MissionStartPhase2Ack", {"4"}, 1},
        {MissionStartPhaseAck{3, "4"}, "MissionStartPhase3Ack", {"4"}, 1},
        {SpawnPlayer{}, "SpawnPlayer", {}, 0},
        {MessageSent{""}, "messageSent", {""}, 1},
        {TeamMessageSent{"hi"}, "teamMessageSent", {"hi"}, 1},
        {ObjectCommand{ObjectCommandKind::ToggleCamera, {}}, "ToggleCamera", {}, 0},
        {ObjectCommand{ObjectCommandKind::DropPlayerAtCamera, {"a"}},
         "DropPlayerAtCamera",
         {"a"},
         1},
        {ObjectCommand{ObjectCommandKind::DropCameraAtPlayer, {}}, "DropCameraAtPlayer", {}, 0},
        {ObjectCommand{ObjectCommandKind::SelectObject, {"1", "2"}}, "SelectObject", {"1", "2"}, 2},
        {ObjectCommand{ObjectCommandKind::CycleTank, {}}, "CycleTank", {}, 0},
        {ObjectCommand{ObjectCommandKind::TogglePlayerAI, {}}, "TogglePlayerAI", {}, 0},
        {CallVote{"Lake"}, "callVote", {"Lake"}, 1},
        {CastVote{true}, "castVote", {"1"}, 0},
        {CastVote{false}, "castVote", {"0"}, 0},
        {MapListRequest{}, "mapList", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ClientCommandScript script = client_command_to_script(c.command);
        EXPECT_STREQ(script.name, c.name);
        EXPECT_EQ(script.args, c.args);
        // A mutable copy is needed because client_command_args hands out pointers through which
        // the texts can be changed, and the table is const.
        ClientCommand command = c.command;
        EXPECT_EQ(client_command_args(command).size(), c.carried);
    }

    // The carried texts are the command's own, so a clean-up rewrites them.
    ClientCommand command = ObjectCommand{ObjectCommandKind::SelectObject, {"1", "2"}};
    // The pointers lead into command itself, so they are good only while it lives and keeps the
    // same contents.
    for (std::string* text : client_command_args(command)) {
        *text += "!";
    }
    EXPECT_EQ(command,
              (ClientCommand{ObjectCommand{ObjectCommandKind::SelectObject, {"1!", "2!"}}}));
}

}  // namespace
}  // namespace kr::gameplay
