#include "gameplay/messages.h"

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
    static_assert(std::size(kNames) == std::variant_size_v<GameMessage>);
    return kNames[message.index()];
}

}  // namespace kr::gameplay
