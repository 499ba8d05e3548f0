/*
 * Supplies the names under which HUD commands and game messages are shown, and turns flat lists of
 * texts into script arguments and map entries. The functions share no state and work only from
 * their arguments.
 */
#include "gameplay/messages.h"

#include <algorithm>

namespace kr::gameplay {

const char* hud_kind_name(HudKind kind) {
    switch (kind) {
        case HudKind::clockShowTime:
            return "clockShowTime";
        case HudKind::clockSetTime:
            return "clockSetTime";
        case HudKind::clockVisible:
            return "clockVisible";
        case HudKind::brainsMax:
            return "brainsMax";
        case HudKind::brainsCount:
            return "brainsCount";
        case HudKind::brainsVisible:
            return "brainsVisible";
        case HudKind::score:
            return "score";
        case HudKind::lives:
            return "lives";
        case HudKind::sound:
            return "sound";
        case HudKind::targetPracticeDone:
            return "targetPracticeDone";
        case HudKind::soloGameOver:
            return "soloGameOver";
    }
    // Reached only by a value outside the enumerators, such as a HudKind cast from 11; the switch
    // has no default.
    return "?";
}

const char* game_message_name(const GameMessage& message) {
    static constexpr const char* kNames[] = {
        "ServerMessage",
        "ChatMessage",
        "CenterPrint",
        "BottomPrint",
        "ClearCenterPrint",
        "ClearBottomPrint",
        "SyncClock",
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
    };
    // This checks the count only. The names must also stand in the variant's order, because the
    // index picks the name: swapping two alternatives would still compile and mislabel both.
    static_assert(std::size(kNames) == std::variant_size_v<GameMessage>);
    return kNames[message.index()];
}

std::vector<MessageText> script_args_from_texts(const std::vector<MessageText>& texts) {
    std::vector<MessageText> args;
    args.reserve(texts.size());
    for (const MessageText& text : texts) {
        MessageText arg = text;
        // The sender's mode decides, not the content, so a byte 1 inside a tagged text survives.
        if (!arg.is_tagged()) {
            std::erase(arg.text, '\x01');
        }
        args.push_back(std::move(arg));
    }
    return args;
}

std::vector<MapListEntry> map_entries_from_texts(const std::vector<std::string>& texts) {
    std::vector<MapListEntry> entries;
    // Rounded up to make room for an unpaired last text: 5 texts give 3 entries.
    entries.reserve((texts.size() + 1) / 2);
    for (std::size_t i = 0; i < texts.size(); i += 2) {
        entries.push_back({texts[i], i + 1 < texts.size() ? texts[i + 1] : std::string()});
    }
    return entries;
}

}  // namespace kr::gameplay
