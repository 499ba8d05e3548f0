#include "gameplay/chat.h"

namespace kr::gameplay {

void relay_chat(ServerState&, HostHooks&, PlayerId, const MessageText&,
                const std::vector<MessageText>&) {}
void relay_team_chat(ServerState&, HostHooks&, PlayerId, const MessageText&,
                     const std::vector<MessageText>&) {}
bool check_chat_flood(ServerState&, HostHooks&, PlayerId) {
    return false;
}

}  // namespace kr::gameplay
